#include "platform/folderwatch.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#endif

FolderWatch::FolderWatch(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            readNews();
            if (m_changes.all || !m_changes.names.isEmpty())
                emit changed();
        });
    }
#endif
}

FolderWatch::~FolderWatch()
{
    stop();
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void FolderWatch::stop()
{
#ifdef Q_OS_LINUX
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, m_watch);
#endif
    m_watch = -1;
    delete m_fallback;
    m_fallback = nullptr;
    m_watching = false;
}

bool FolderWatch::watch(const QString &directory)
{
    stop();
    m_changes = Changes();
    if (directory.isEmpty())
        return false;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        // The news of the folder before is of no use now.
        readNews();
        m_changes = Changes();
        // Writing in place (IN_MODIFY) and setting times or permissions (IN_ATTRIB) besides
        // entries that come and go: a file's size, time and inode are what tell its
        // versions apart.
        const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY
            | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(directory).constData(), mask);
        if (m_watch >= 0) {
            m_watching = true;
            return true;
        }
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES)
            return false;
        // Out of watches (or another limit): the watcher below does what it can.
    }
#endif
    m_fallback = new QFileSystemWatcher(this);
    if (!m_fallback->addPath(directory)) {
        delete m_fallback;
        m_fallback = nullptr;
        return false;
    }
    connect(m_fallback, &QFileSystemWatcher::directoryChanged, this, [this] {
        m_changes.all = true;
        emit changed();
    });
    m_watching = true;
    return true;
}

void FolderWatch::readNews()
{
#ifdef Q_OS_LINUX
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char *const name = buffer + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                m_changes.all = true;
                continue;
            }
            if (event.wd != m_watch)
                continue; // of a folder watched before
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                // The folder is no more where it was: its entries are to be looked at, and
                // it is to be watched again once it is back.
                m_changes.all = true;
                if (event.mask & IN_MOVE_SELF)
                    ::inotify_rm_watch(m_fd, m_watch);
                m_watch = -1;
                m_watching = false;
                continue;
            }
            if (event.len > 0)
                m_changes.names.insert(QFile::decodeName(name));
        }
    }
#endif
}

FolderWatch::Changes FolderWatch::takeChanges()
{
    readNews();
    Changes changes;
    std::swap(changes, m_changes);
    return changes;
}
