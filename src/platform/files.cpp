#include "platform/files.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace Files {

namespace {

const QChar Separator = QLatin1Char('/');

int NumberOf(const QFileDevice &file, int savedErrno)
{
    if (savedErrno != 0)
        return ErrorNumberFromErrno(savedErrno);
    switch (file.error()) {
    case QFileDevice::PermissionsError: return ErrorNumber::PermissionDenied;
    case QFileDevice::OpenError: return ErrorNumber::FileNotFound;
    case QFileDevice::ResourceError: return ErrorNumber::DiskFull;
    case QFileDevice::RenameError: return ErrorNumber::PathFileAccessError;
    default: return ErrorNumber::DeviceIoError;
    }
}

[[noreturn]] void Fail(const QFileDevice &file, int savedErrno)
{
    throw VorrelError(NumberOf(file, savedErrno));
}

// The entry of `directory` equal to `name` ignoring case; empty when there is none.
QString MatchInDirectory(const QString &directory, const QString &name)
{
    const QStringList entries = QDir(directory.isEmpty() ? QStringLiteral(".") : directory)
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot,
                                               QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

bool ExistsExactly(const QString &path)
{
    QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void RefuseReadOnly(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir())
        throw VorrelError(ErrorNumber::PathFileAccessError);
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        throw VorrelError(ErrorNumber::PermissionDenied);
}

// A missing folder while creating a file is "Path not found", not "File not found".
int CreateErrno(int err)
{
    return err == ENOENT ? ErrorNumberFromErrno(ENOTDIR) : ErrorNumberFromErrno(err);
}

} // namespace

QString FindPath(const QString &path)
{
    if (path.isEmpty() || ExistsExactly(path))
        return path;
    const bool absolute = path.startsWith(Separator);
    const bool trailing = path.endsWith(Separator) && path.size() > 1;
    const QStringList parts = path.split(Separator, Qt::SkipEmptyParts);
    QString found = absolute ? QString(Separator) : QString();
    bool matching = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QString next = found + part;
        if (matching && !ExistsExactly(next) && part != QLatin1String(".")
            && part != QLatin1String("..")) {
            const QString match = MatchInDirectory(found, part);
            if (match.isEmpty())
                matching = false; // nothing below a missing folder can exist
            else
                next = found + match;
        }
        found = next;
        if (i + 1 < parts.size() || trailing)
            found += Separator;
    }
    return found;
}

bool FileExists(const QString &path)
{
    const QFileInfo info(FindPath(path));
    return info.exists() && !info.isDir();
}

bool DirectoryExists(const QString &path)
{
    return QFileInfo(FindPath(path)).isDir();
}

bool PathExists(const QString &path)
{
    return ExistsExactly(FindPath(path));
}

void CheckFileName(const QString &name)
{
    if (name.isEmpty() || name.contains(Separator) || name.contains(QChar(0)))
        throw VorrelError(ErrorNumber::BadFileName);
}

void CreateDirectory(const QString &path)
{
    const QString target = FindPath(path);
    if (ExistsExactly(target))
        throw VorrelError(ErrorNumber::PathFileAccessError);
    errno = 0;
    if (!QDir().mkdir(target))
        throw VorrelError(CreateErrno(errno == 0 ? ENOENT : errno));
}

void OpenForAppend(const QString &path)
{
    const QString target = FindPath(path);
    RefuseReadOnly(target);
    QFile file(target);
    errno = 0;
    if (!file.open(QIODevice::Append))
        throw VorrelError(CreateErrno(errno));
}

void CreateEmptyFile(const QString &path)
{
    const QString target = FindPath(path);
    if (QFileInfo(target).isDir())
        throw VorrelError(ErrorNumber::PathFileAccessError);
    QFile file(target);
    errno = 0;
    if (!file.open(QIODevice::ReadWrite))
        throw VorrelError(CreateErrno(errno));
}

qint64 FileSize(const QString &path)
{
    const QFileInfo info(FindPath(path));
    if (!info.exists())
        throw VorrelError(ErrorNumber::FileNotFound);
    return info.size();
}

namespace {

void OpenForReading(const QString &path, QFile &file, QIODevice::OpenMode extra = {})
{
    const QString target = FindPath(path);
    if (QFileInfo(target).isDir())
        throw VorrelError(ErrorNumber::PathFileAccessError);
    file.setFileName(target);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly | extra))
        Fail(file, errno);
}

} // namespace

QByteArray ReadWholeFile(const QString &path)
{
    QFile file;
    OpenForReading(path, file);
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(file, errno);
    return content;
}

namespace {

// Writes what `fill` produces through a QSaveFile over `path`.
template<typename Fill>
void WriteThroughSaveFile(const QString &path, Fill &&fill)
{
    QString target = FindPath(path);
    const QFileInfo link(target);
    if (link.isSymLink())
        target = link.symLinkTarget();
    RefuseReadOnly(target);
    const QFileInfo before(target);
    const bool existed = before.exists();
    const QFileDevice::Permissions permissions = before.permissions();

    QSaveFile file(target);
    // Never fall back to writing the file in place: that is what loses content.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw VorrelError(CreateErrno(errno == 0 ? EACCES : errno));
    errno = 0;
    if (!fill(file)) {
        const int err = errno;
        file.cancelWriting();
        Fail(file, err);
    }
    errno = 0;
    if (!file.commit())
        Fail(file, errno);
    if (existed)
        QFile::setPermissions(target, permissions);
}

} // namespace

void WriteFileSafely(const QString &path, const QByteArray &content)
{
    WriteThroughSaveFile(path, [&](QSaveFile &file) {
        return file.write(content) == content.size();
    });
}

void WriteFileInPieces(const QString &path, const std::function<QByteArrayView()> &nextPiece)
{
    WriteThroughSaveFile(path, [&](QSaveFile &file) {
        for (QByteArrayView piece = nextPiece(); !piece.isEmpty(); piece = nextPiece()) {
            if (file.write(piece.data(), piece.size()) != piece.size())
                return false;
        }
        return true;
    });
}

InputFile::InputFile(const QString &path)
{
    // Unbuffered: the caller's buffer is the only copy.
    OpenForReading(path, m_file, QIODevice::Unbuffered);
}

qint64 InputFile::read(char *buffer, qint64 maxSize)
{
    errno = 0;
    const qint64 got = m_file.read(buffer, maxSize);
    if (got < 0)
        Fail(m_file, errno);
    return got;
}

void InputFile::rewind()
{
    errno = 0;
    if (!m_file.seek(0))
        Fail(m_file, errno);
}

void CopyFile(const QString &from, const QString &to)
{
    const QString source = FindPath(from);
    if (QFileInfo(source).isDir())
        throw VorrelError(ErrorNumber::PathFileAccessError);
    QFile in(source);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly))
        Fail(in, errno);
    WriteThroughSaveFile(to, [&](QSaveFile &out) {
        char buffer[64 * 1024];
        for (;;) {
            const qint64 got = in.read(buffer, sizeof buffer);
            if (got < 0)
                throw VorrelError(NumberOf(in, errno));
            if (got == 0)
                return true;
            if (out.write(buffer, got) != got)
                return false;
        }
    });
}

void RemoveFile(const QString &path)
{
    const QString target = FindPath(path);
    if (!ExistsExactly(target))
        throw VorrelError(ErrorNumber::FileNotFound);
    if (QFileInfo(target).isDir())
        throw VorrelError(ErrorNumber::PathFileAccessError);
    QFile file(target);
    errno = 0;
    if (!file.remove())
        Fail(file, errno);
}

bool IsReadOnly(const QString &path)
{
    const QFileInfo info(FindPath(path));
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

QStringList ListFiles(const QString &directory, const QString &suffix)
{
    const QFileInfoList entries = QDir(FindPath(directory))
                                      .entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                     QDir::NoSort);
    QStringList names;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().endsWith(suffix, Qt::CaseInsensitive))
            names.append(entry.fileName());
    }
    return names;
}

} // namespace Files
