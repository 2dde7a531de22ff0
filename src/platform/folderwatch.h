#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

// Watches one folder and says which of its entries came, went or changed, so that only
// those need a look: with thousands of files, looking at each after every change costs
// more than the change. Entries of folders inside it are not watched.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;

    // Watches this folder from now on, in place of the one before; an empty path watches
    // none. False when the folder cannot be watched (it is missing, say).
    bool watch(const QString &directory);
    bool isWatching() const { return m_watching; }

    struct Changes {
        // The entries named in the news since the last call: added, removed, renamed to
        // or from, written, or with other times or permissions.
        QSet<QString> names;
        // The news does not say which entries changed (too much came at once, the folder
        // itself went or moved, or this system cannot tell): look at all of them.
        bool all = false;
    };
    // What changed since the last call, up to this moment: news that has come but not yet
    // been announced is taken too, so a change made just before the call is in it.
    Changes takeChanges();

signals:
    // Something changed in the folder; takeChanges() says what.
    void changed();

private:
    void readNews();
    void stop();

    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier *m_notifier = nullptr;
    QFileSystemWatcher *m_fallback = nullptr;
    bool m_watching = false;
    Changes m_changes;
};
