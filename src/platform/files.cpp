#include "platform/files.h"

#include "platform/errors.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Files {

namespace {

    QByteArray Native(const QString &path)
    {
        return QFile::encodeName(path);
    }

    [[noreturn]] void FailWith(int err)
    {
        throw VorrelError::fromErrno(err);
    }

    // A missing folder while creating a file is "Path not found", not "File not found".
    [[noreturn]] void FailCreating(int err)
    {
        FailWith(err == ENOENT ? ENOTDIR : err);
    }

    int NumberOf(const QFileDevice &file, int savedErrno)
    {
        if (savedErrno != 0)
            return ErrorNumberFromErrno(savedErrno);
        switch (file.error()) {
        case QFileDevice::PermissionsError:
            return ErrorNumber::PermissionDenied;
        case QFileDevice::OpenError:
            return ErrorNumber::FileNotFound;
        case QFileDevice::ResourceError:
            return ErrorNumber::DiskFull;
        case QFileDevice::RenameError:
            return ErrorNumber::PathFileAccessError;
        default:
            return ErrorNumber::DeviceIoError;
        }
    }

    [[noreturn]] void Fail(const QFileDevice &file, int savedErrno)
    {
        throw VorrelError(NumberOf(file, savedErrno));
    }

    // stat(2), links followed; false when nothing (or a link to nothing) is there.
    bool StatOf(const QString &path, struct stat &st)
    {
        return ::stat(Native(path).constData(), &st) == 0;
    }

    // Opens a regular file into `file`. O_NONBLOCK: opening a FIFO or a device must not hang
    // the program; anything but a regular file is then refused before it is read.
    void OpenRegularFile(const QString &path, int flags, QIODevice::OpenMode mode, QFile &file)
    {
        const int fd = ::open(Native(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == ELOOP && (flags & O_NOFOLLOW))
                throw VorrelError(ErrorNumber::PathFileAccessError); // a link, refused
            if (flags & O_CREAT)
                FailCreating(errno);
            FailWith(errno);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw VorrelError(ErrorNumber::PathFileAccessError);
        }
        // Back to blocking reads and writes: for a regular file the flag changes nothing,
        // but leave no surprise behind.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw VorrelError(ErrorNumber::DeviceIoError);
        }
    }

    // Refuses an existing file the safe writer must not replace and gives the file that is
    // to be written: a link's target. `mode` gets the permission bits to keep, or -1 when
    // there is no file yet.
    QString WritableTarget(const QString &path, int &mode, Links links)
    {
        mode = -1;
        struct stat st;
        if (::lstat(Native(path).constData(), &st) != 0) {
            if (errno == ENOENT)
                return path; // a new file
            FailWith(errno);
        }
        QString target = path;
        if (S_ISLNK(st.st_mode) && links == Links::Refuse)
            throw VorrelError(ErrorNumber::PathFileAccessError);
        if (S_ISLNK(st.st_mode)) {
            // A link to nothing would make us create a file wherever it points.
            if (!StatOf(path, st))
                throw VorrelError(ErrorNumber::FileNotFound);
            target = QFileInfo(path).canonicalFilePath();
        }
        if (!S_ISREG(st.st_mode))
            throw VorrelError(ErrorNumber::PathFileAccessError);
        // Read-only means the owner's write bit, as the read-only attribute does, for root too.
        if (!(st.st_mode & S_IWUSR))
            throw VorrelError(ErrorNumber::PermissionDenied);
        mode = int(st.st_mode & 07777);
        return target;
    }

    WriteCalls &CurrentWriteCalls()
    {
        static WriteCalls calls{ ::write, ::fdatasync };
        return calls;
    }

    int ChangeMode(int fd, mode_t mode)
    {
        const auto &call = CurrentWriteCalls().chmod;
        return call ? call(fd, mode) : ::fchmod(fd, mode);
    }

    // A rename is an entry in the folder: until the folder is synced, a power cut can
    // bring back the old file even though the new one's bytes are on the disk.
    void SyncFolderOf(const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".")
            : slash == 0                    ? QByteArray("/")
                                            : path.left(slash);
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return; // a folder we may write but not read cannot be synced by us
        const auto &call = CurrentWriteCalls().syncFolder;
        const int result = call ? call(fd) : ::fsync(fd);
        const int err = errno;
        ::close(fd);
        // A file system that cannot sync at all says so with EINVAL (or EROFS).
        if (result != 0 && err != EINVAL && err != EROFS)
            FailWith(err);
    }

    // The safe writer's new file beside `target`: the target's name, cut where a long name
    // would pass the file system's 255 bytes, a dot and six letters or digits.
    constexpr qsizetype SuffixLength = 6;
    constexpr char SuffixLetters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    bool IsSuffixLetter(char c)
    {
        return c != 0 && std::strchr(SuffixLetters, c) != nullptr;
    }

    // The new content of a file, written beside it under a name of its own and renamed over
    // it only once every byte is on the disk. Every write and the one data sync are checked
    // (the sync is where some file systems first report a full disk or a lost write), so the
    // old file is never replaced by a short one. Destroyed before commit(), it removes what
    // it wrote and the old file stays as it was.
    class NewFile {
    public:
        NewFile(const QString &path, Links links)
        {
            int mode = -1;
            m_target = Native(WritableTarget(path, mode, links));
            // The temporary name is the file's own with a suffix, cut where a long name would
            // pass the file system's 255 bytes.
            constexpr qsizetype MaxStem = 255 - 1 - SuffixLength;
            QByteArray stem = m_target;
            const qsizetype nameStart = stem.lastIndexOf('/') + 1;
            if (stem.size() - nameStart > MaxStem)
                stem.truncate(nameStart + MaxStem);
            // As the system creates a file (0666 less the umask), or with the old file's bits.
            for (int attempt = 0; m_fd < 0; ++attempt) {
                m_temporary = stem + '.' + RandomSuffix();
                m_fd = ::open(
                    m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (m_fd < 0 && (errno != EEXIST || attempt == 100))
                    FailCreating(errno);
            }
            if (mode >= 0 && ChangeMode(m_fd, mode_t(mode)) != 0) {
                // No destructor runs for a constructor that throws: nothing is left behind.
                const int err = errno;
                ::close(std::exchange(m_fd, -1));
                ::unlink(m_temporary.constData());
                FailWith(err);
            }
        }
        ~NewFile()
        {
            if (m_fd >= 0)
                ::close(m_fd);
            if (!m_temporary.isEmpty())
                ::unlink(m_temporary.constData());
        }
        NewFile(const NewFile &) = delete;
        NewFile &operator=(const NewFile &) = delete;

        void write(const char *data, qint64 size)
        {
            // A write may take fewer bytes than it was given: the rest goes in the next one.
            while (size > 0) {
                const ssize_t written = CurrentWriteCalls().write(m_fd, data, size_t(size));
                if (written < 0) {
                    if (errno == EINTR)
                        continue;
                    FailWith(errno);
                }
                if (written == 0)
                    FailWith(ENOSPC);
                data += written;
                size -= written;
            }
        }

        void commit()
        {
            // A file system that cannot sync at all says so with EINVAL (or EROFS).
            if (CurrentWriteCalls().sync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
                FailWith(errno);
            const int fd = std::exchange(m_fd, -1);
            if (::close(fd) != 0 && errno != EINTR)
                FailWith(errno);
            if (::rename(m_temporary.constData(), m_target.constData()) != 0)
                FailWith(errno);
            m_temporary.clear();
            SyncFolderOf(m_target);
        }

    private:
        static QByteArray RandomSuffix()
        {
            QByteArray suffix(SuffixLength, Qt::Uninitialized);
            for (char &c : suffix)
                c = SuffixLetters[QRandomGenerator::global()->bounded(
                    int(sizeof SuffixLetters - 1))];
            return suffix;
        }

        QByteArray m_target;
        QByteArray m_temporary;
        int m_fd = -1;
    };

    // Writes what `fill` puts into a NewFile over `path`.
    template <typename Fill> void WriteThroughNewFile(const QString &path, Links links, Fill &&fill)
    {
        NewFile file(path, links);
        fill(file);
        file.commit();
    }

    // Whether two files hold the same bytes.
    bool SameContent(const QString &a, const QString &b)
    {
        InputFile first(a);
        InputFile second(b);
        QByteArray one(64 * 1024, Qt::Uninitialized);
        QByteArray two(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 got = first.read(one.data(), one.size());
            qint64 other = 0;
            while (other < got) {
                const qint64 more = second.read(two.data() + other, got - other);
                if (more == 0)
                    return false;
                other += more;
            }
            if (got == 0)
                return second.read(two.data(), 1) == 0;
            if (QByteArrayView(one.constData(), got) != QByteArrayView(two.constData(), got))
                return false;
        }
    }

    bool SameFile(const QString &a, const QString &b)
    {
        struct stat one, two;
        return ::lstat(Native(a).constData(), &one) == 0
            && ::lstat(Native(b).constData(), &two) == 0 && one.st_dev == two.st_dev
            && one.st_ino == two.st_ino;
    }

} // namespace

QString UpperCaseName(const QString &name)
{
    QString upper = name;
    for (QChar &c : upper)
        c = c.toUpper();
    return upper;
}

QStringList MatchingEntries(const QString &directory, const QString &name)
{
    QStringList matches;
    DIR *dir = ::opendir(Native(directory.isEmpty() ? QStringLiteral(".") : directory).constData());
    if (!dir)
        return matches;
    const QString wanted = UpperCaseName(name);
    while (const dirent *entry = ::readdir(dir)) {
        // Most names are plain ASCII: those are compared as bytes, without making a
        // string of every name in a large folder. The mapping keeps the length.
        const char *bytes = entry->d_name;
        const std::size_t length = std::strlen(bytes);
        if (std::all_of(bytes, bytes + length, [](char c) { return uchar(c) < 0x80; })) {
            if (qsizetype(length) != wanted.size()
                || !std::equal(bytes, bytes + length, wanted.cbegin(),
                    [](char c, QChar w) { return QChar(QLatin1Char(c)).toUpper() == w; }))
                continue;
        }
        const QString candidate = QFile::decodeName(bytes);
        if (candidate.size() == wanted.size() && UpperCaseName(candidate) == wanted)
            matches.append(candidate);
    }
    ::closedir(dir);
    return matches;
}

QString FindEntry(const QString &directory, const QString &name, const QString &known)
{
    QString path = directory;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    if (PathExists(path + name))
        return name;
    // Checked against the disk each time: another program may have renamed or removed it.
    if (!known.isEmpty() && UpperCaseName(known) == UpperCaseName(name) && PathExists(path + known))
        return known;
    const QStringList matches = MatchingEntries(directory, name);
    return matches.isEmpty() ? QString() : matches.first();
}

bool FileExists(const QString &path)
{
    struct stat st;
    return StatOf(path, st) && S_ISREG(st.st_mode);
}

EntryKind EntryInside(const QString &directory, const QString &name)
{
    QString path = directory;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QStringList parts = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QChar(0)))
            return EntryKind::Other;
        path += part;
        struct stat st;
        if (::lstat(Native(path).constData(), &st) != 0)
            return errno == ENOENT ? EntryKind::Missing : EntryKind::Other;
        if (i + 1 < parts.size()) {
            if (!S_ISDIR(st.st_mode))
                return EntryKind::Other; // a link to a folder leads out too
            path += QLatin1Char('/');
            continue;
        }
        if (S_ISREG(st.st_mode))
            return EntryKind::RegularFile;
        return S_ISDIR(st.st_mode) ? EntryKind::Directory : EntryKind::Other;
    }
    return EntryKind::Other;
}

bool IsRegularFileInside(const QString &directory, const QString &name)
{
    return EntryInside(directory, name) == EntryKind::RegularFile;
}

bool DirectoryExists(const QString &path)
{
    struct stat st;
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}

bool PathExists(const QString &path)
{
    struct stat st;
    return ::lstat(Native(path).constData(), &st) == 0;
}

void CheckFileName(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        throw VorrelError(ErrorNumber::BadFileName);
}

void CreateDirectory(const QString &path)
{
    if (::mkdir(Native(path).constData(), 0777) == 0)
        return;
    if (errno == EEXIST)
        throw VorrelError(ErrorNumber::PathFileAccessError);
    FailCreating(errno);
}

void OpenForAppend(const QString &path)
{
    int mode = -1;
    WritableTarget(path, mode, Links::Follow);
    QFile file;
    // O_EXCL when creating: a link to nothing is refused, not followed.
    const int flags = O_WRONLY | O_APPEND | (mode < 0 ? O_CREAT | O_EXCL : 0);
    OpenRegularFile(path, flags, QIODevice::Append, file);
}

void CreateEmptyFile(const QString &path)
{
    const int fd = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno == EEXIST && FileExists(path))
        return;
    if (errno == EEXIST)
        throw VorrelError(ErrorNumber::PathFileAccessError);
    FailCreating(errno);
}

qint64 FileSize(const QString &path)
{
    struct stat st;
    if (!StatOf(path, st))
        FailWith(errno);
    if (!S_ISREG(st.st_mode))
        throw VorrelError(ErrorNumber::PathFileAccessError);
    return st.st_size;
}

FileStamp StampOf(const QString &path)
{
    struct stat st;
    if (!StatOf(path, st))
        return {};
    return { qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
        quint64(st.st_ino) };
}

QByteArray ReadWholeFile(const QString &path, Links links)
{
    QFile file;
    OpenRegularFile(
        path, O_RDONLY | (links == Links::Refuse ? O_NOFOLLOW : 0), QIODevice::ReadOnly, file);
    errno = 0;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(file, errno);
    return content;
}

InputFile::InputFile(const QString &path)
{
    // Unbuffered: the caller's buffer is the only copy.
    OpenRegularFile(path, O_RDONLY, QIODevice::ReadOnly | QIODevice::Unbuffered, m_file);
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

ScopedWriteCalls::ScopedWriteCalls(WriteCalls calls)
    : m_previous(std::exchange(CurrentWriteCalls(), std::move(calls)))
{
}

ScopedWriteCalls::~ScopedWriteCalls()
{
    CurrentWriteCalls() = std::move(m_previous);
}

void WriteFileSafely(const QString &path, const QByteArray &content, Links links)
{
    WriteThroughNewFile(
        path, links, [&](NewFile &file) { file.write(content.constData(), content.size()); });
}

void WriteFileInPieces(
    const QString &path, const std::function<QByteArrayView()> &nextPiece, Links links)
{
    WriteThroughNewFile(path, links, [&](NewFile &file) {
        for (QByteArrayView piece = nextPiece(); !piece.isEmpty(); piece = nextPiece())
            file.write(piece.data(), piece.size());
    });
}

void CopyFile(const QString &from, const QString &to)
{
    InputFile in(from);
    if (PathExists(to))
        throw VorrelError(ErrorNumber::FileAlreadyExists);
    WriteThroughNewFile(to, Links::Follow, [&](NewFile &out) {
        char buffer[64 * 1024];
        for (qint64 got; (got = in.read(buffer, sizeof buffer)) > 0;)
            out.write(buffer, got);
    });
}

void MoveFile(const QString &from, const QString &to)
{
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: a hard link refuses an existing name
        // just the same.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) != 0)
                FailWith(errno); // both names stay: nothing is lost
            return;
        }
        err = errno;
        if (err != EEXIST && err != EXDEV && !PathExists(to)) {
            // No hard links here either (a FAT stick): the name was free a moment ago.
            if (::rename(source.constData(), target.constData()) == 0)
                return;
            err = errno;
        }
    }
    // On a file system that ignores letter case, a new case of the file's own name
    // "exists": it is the file itself, and a plain rename changes the case.
    if (err == EEXIST && SameFile(from, to)) {
        if (::rename(source.constData(), target.constData()) == 0)
            return;
        err = errno;
    }
    if (err != EXDEV)
        FailWith(err);

    CopyFile(from, to);
    if (!SameContent(from, to)) {
        ::unlink(target.constData());
        throw VorrelError(ErrorNumber::DeviceIoError);
    }
    RemoveFile(from);
}

void RemoveFile(const QString &path)
{
    struct stat st;
    if (::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        throw VorrelError(ErrorNumber::PathFileAccessError);
    if (::unlink(Native(path).constData()) != 0)
        FailWith(errno);
}

bool IsReadOnly(const QString &path)
{
    struct stat st;
    return StatOf(path, st) && !(st.st_mode & S_IWUSR);
}

QStringList RemoveLeftTemporaries(const QString &directory, const QString &suffix, qint64 before)
{
    QStringList removed;
    DIR *dir = ::opendir(Native(directory).constData());
    if (!dir)
        return removed;
    const QString folder
        = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        const qsizetype stemLength = name.size() - 1 - SuffixLength;
        if (stemLength <= 0 || name.at(stemLength) != '.'
            || !std::all_of(name.begin() + stemLength + 1, name.end(), IsSuffixLetter))
            continue;
        const QString stem = QFile::decodeName(name.first(stemLength).toByteArray());
        if (stem.size() <= suffix.size() || !stem.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        const QString path = folder + QFile::decodeName(name.toByteArray());
        struct stat st;
        if (::lstat(Native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const qint64 changed = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (changed >= before)
            continue;
        if (::unlink(Native(path).constData()) == 0)
            removed.append(QFile::decodeName(name.toByteArray()));
    }
    ::closedir(dir);
    return removed;
}

QStringList ListFiles(const QString &directory, const QString &suffix)
{
    QStringList names;
    DIR *dir = ::opendir(Native(directory).constData());
    if (!dir && (errno == ENOENT || errno == ENOTDIR))
        return names; // no folder, no files
    if (!dir)
        FailWith(errno);
    const QString folder
        = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // A FIFO, a device, a folder or a link to nothing is no file to list.
        const bool regular = entry->d_type == DT_REG
            || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                && FileExists(folder + name));
        if (regular)
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace Files
