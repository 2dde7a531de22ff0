#include "subjects/syncrecords.h"

#include "platform/errors.h"
#include "subjects/subjectfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QMutex>

QString DefaultStateDirectory()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG_STATE_HOME is ignored when it is a relative path, as XDG says.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base + QStringLiteral("Calder Fenn/URL Vorrel 95/");
}

namespace {

QMutex writesMutex;
QHash<QString, Files::FileStamp> &ProgramWrites()
{
    static QHash<QString, Files::FileStamp> writes;
    return writes;
}

} // namespace

void NoteProgramWrite(const QString &path)
{
    const Files::FileStamp stamp = Files::StampOf(path);
    QMutexLocker lock(&writesMutex);
    QHash<QString, Files::FileStamp> &writes = ProgramWrites();
    // Only the latest write of each file matters; a long run writes few files.
    if (writes.size() > 4096)
        writes.clear();
    writes.insert(path, stamp);
}

bool IsProgramWrite(const QString &path, const Files::FileStamp &stamp)
{
    QMutexLocker lock(&writesMutex);
    const auto found = ProgramWrites().constFind(path);
    return found != ProgramWrites().cend() && stamp.size >= 0 && *found == stamp;
}

SubjectBases::SubjectBases(const QString &stateDirectory, const QString &dataDirectory)
    : m_dataDirectory(dataDirectory)
{
    if (!stateDirectory.isEmpty() && !dataDirectory.isEmpty())
        m_folder = stateDirectory + QStringLiteral("bases/");
}

QString SubjectBases::pathOf(const QString &fileName) const
{
    // One name per data folder and subject, letter case ignored; never a name that could
    // reach outside the folder.
    const QByteArray key
        = (m_dataDirectory + QLatin1Char('\n') + Files::UpperCaseName(fileName)).toUtf8();
    return m_folder
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex());
}

std::optional<QByteArray> SubjectBases::read(const QString &fileName) const
{
    if (!enabled())
        return std::nullopt;
    const QString path = pathOf(fileName);
    try {
        if (!Files::FileExists(path) || Files::FileSize(path) > MaxTextFileLength)
            return std::nullopt;
        return Files::ReadWholeFile(path);
    } catch (const VorrelError &) {
        return std::nullopt;
    }
}

void SubjectBases::keep(const QString &fileName, const QByteArray &bytes) const
{
    if (!enabled() || bytes.size() > MaxTextFileLength)
        return;
    const QString path = pathOf(fileName);
    try {
        if (Files::FileExists(path) && Files::ReadWholeFile(path) == bytes)
            return;
        QDir().mkpath(m_folder);
        Files::WriteFileSafely(path, bytes);
    } catch (const VorrelError &) {
        // Without a base the next merge only adds lines, as a first sync does.
    }
}
