#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace {

// The lock files this process holds. A lock file that names this process but is not
// among them was left by an earlier process that had the same id.
QSet<QString> &HeldHere()
{
    static QSet<QString> held;
    return held;
}

} // namespace

InstanceLock::InstanceLock(const QString &path)
    : m_path(path.isEmpty() ? DefaultPath() : path)
{
}

InstanceLock::~InstanceLock()
{
    if (m_lock && m_lock->isLocked())
        HeldHere().remove(m_path);
}

QString InstanceLock::DefaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/vorrel.lock");
}

InstanceLock::Result InstanceLock::tryLock()
{
    if (m_lock && m_lock->isLocked())
        return Result::Acquired;
    m_lock = std::make_unique<QLockFile>(m_path);
    // A lock is stale only when its process is gone: a copy that has run for days still
    // holds it. QLockFile checks the process id and the program's name for that.
    m_lock->setStaleLockTime(0);
    bool locked = m_lock->tryLock(0);
    qint64 pid = 0;
    QString host, application;
    if (!locked && m_lock->error() == QLockFile::LockFailedError
        && m_lock->getLockInfo(&pid, &host, &application)
        && pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName()
        && !HeldHere().contains(m_path)) {
        // Our own id, reused after a crash: QLockFile takes that process for alive.
        m_lock->removeStaleLockFile();
        locked = m_lock->tryLock(0);
    }
    if (locked) {
        HeldHere().insert(m_path);
        return Result::Acquired;
    }
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return Result::HeldByAnother;
    case QLockFile::NoError:
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        break;
    }
    return Result::Unavailable;
}

bool InstanceLock::HeldByAnotherProcess(const QString &path)
{
    QLockFile lock(path.isEmpty() ? DefaultPath() : path);
    qint64 pid = 0;
    QString host, application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid() || host != QSysInfo::machineHostName())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
