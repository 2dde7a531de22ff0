#pragma once

#include "platform/files.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

struct AppState;
class FolderWatch;
class QTimer;
class UserInterface;

// The data directory as it is on disk, for every open window. Other programs (a sync
// tool, an editor, a second computer) change subject files at any time: the collection
// watches the folder, gathers what changed over a short moment, merges conflict copies
// that sync tools leave, follows the current subject file when it is renamed, and tells
// the windows through its signals so that each can show the disk as it is now.
class SubjectCollection : public QObject {
    Q_OBJECT
public:
    // How long changes are gathered before the folder is looked at: a sync tool writes a
    // file in several steps, and the windows are told once.
    static constexpr int DefaultDelay = 250;

    SubjectCollection(AppState &state, UserInterface &ui, QObject *parent = nullptr);
    ~SubjectCollection() override;

    void setDelay(int milliseconds);
    // How long one step of merging conflict copies may hold the window's thread before the
    // rest waits for the next turn of the event loop.
    static constexpr int DefaultMergeSlice = 50;
    void setMergeSlice(int milliseconds);
    // A conflict copy whose merge fails (a full disk) is tried again after this long, then
    // after twice as long each time, up to MaxRetryDelay.
    static constexpr int FirstRetryDelay = 1000;
    static constexpr int MaxRetryDelay = 60000;
    void setRetryDelays(int first, int max);

public slots:
    // Starts watching DataDirectory, or follows it when it changed; the folder is then
    // looked at right away: conflict copies left from before are merged.
    void watchDataDirectory();
    // Looks at the folder now, without waiting for the watcher.
    void scanNow();
    // CurrentFileName names another file, or the program changed it: what is followed
    // through a rename is that file as it is now.
    void currentFileChanged();

public:
    // Whether the file (a full stored path) was in the folder at the last look.
    bool sawFile(const QString &storedPath) const;
    // The CurrentFileName that another program removed or renamed without our following
    // it; empty while the current file is there.
    QString goneFile() const { return m_goneFile; }
    void setGoneFile(const QString &currentFileName) { m_goneFile = currentFileName; }

    // Where the program keeps its own records (the capture journal, the merge bases),
    // ending in "/"; empty keeps none. Outside the data folder, so no sync tool carries it.
    void setStateDirectory(const QString &directory) { m_stateDirectory = directory; }
    QString stateDirectory() const { return m_stateDirectory; }
    // A capture was filed into, or taken back from, the file (a full stored path).
    void captureFiled(const QString &path, const QString &entryLine);
    void captureTakenBack(const QString &path, const QString &entryLine);

signals:
    // Subject files came or went: the lists of subject names are to be read again.
    void subjectsChanged();
    // These subject files (full paths as stored) were added, changed or removed: what is
    // shown of them is to be read again.
    void filesChanged(const QStringList &paths);
    // The current subject file was renamed by another program and followed: CurrentFileName
    // now names `to`. Paths as stored on disk.
    void currentFileRenamed(const QString &from, const QString &to);
    // The current subject file was removed or renamed by another program and not followed:
    // it is not made again; CurrentFileName still names it. A full stored path.
    void currentFileGone(const QString &path);

private:
    void somethingChanged();
    void scan();
    QHash<QString, Files::FileStamp> lookAtFolder();
    void lookAt(
        const QSet<QString> &names, QStringList &added, QStringList &changed, QStringList &removed);
    QStringList conflictCopiesToMerge() const;
    bool mergeConflictCopies(const QStringList &names, QStringList &notes);
    void removeLeftTemporaries();
    void scheduleRetry();
    void mergeConflictCopies(QStringList &notes, QSet<QString> &mergedInto);
    void keepBases(const QHash<QString, Files::FileStamp> &now, const QStringList &added,
        const QStringList &changed, const QSet<QString> &pending, bool first);
    void checkJournal(const QHash<QString, Files::FileStamp> &now, const QStringList &added,
        const QStringList &changed, const QSet<QString> &pending, const QSet<QString> &mergedInto,
        QStringList &notes);
    QString followRename(const QHash<QString, Files::FileStamp> &now, const QStringList &added,
        const QStringList &removed);
    void rememberCurrentFile();
    void tell(const QStringList &notes);

    AppState &m_state;
    UserInterface &m_ui;
    FolderWatch *m_watch;
    QTimer *m_timer;
    QString m_directory;
    QHash<QString, Files::FileStamp> m_seen; // every .url file of the folder by its stored name
    QSet<QString> m_conflictCopies; // the conflict copies among them
    // What the watch said changed and no look has taken in yet (a look over several steps
    // takes it in at its last): these entries, or every one.
    QSet<QString> m_changedNames;
    bool m_changedAll = true;
    QString m_currentName; // the current subject file's stored name at the last look
    QString m_currentFor; // the CurrentFileName that m_currentName was found for
    QByteArray m_currentBytes; // and what it held
    QHash<QString, qint64> m_toldTooLong; // conflict copies already told about, by size
    // Conflict copies whose merge failed, by name: when (on m_clock) and after how long a
    // wait they are tried again. Each failing try writes and removes a file in the
    // folder, which the watcher reports at once.
    struct Retry {
        qint64 due = 0;
        int delay = 0;
    };
    QHash<QString, Retry> m_retry;
    QSet<QString> m_toldRefused; // copies told about once: not ordinary, or failing
    QElapsedTimer m_clock;
    QTimer *m_retryTimer;
    QTimer *m_sliceTimer; // the next step of a merge that took more than one
    int m_mergeSlice = DefaultMergeSlice;
    int m_firstRetryDelay = FirstRetryDelay;
    int m_maxRetryDelay = MaxRetryDelay;
    qint64 m_started; // when the program started, in nanoseconds since the epoch
    bool m_firstLook = true; // no look at this folder has ended yet: nothing is news
    QStringList m_notes; // what a look over several steps has to tell, told at its end
    QString m_goneFile;
    QString m_stateDirectory;
    // Lines already told as received, by the subject's upper-cased file name: a merge on
    // several computers, or of several copies, tells each once.
    QHash<QString, QSet<QString>> m_told;
    QSet<QString> m_mergedInto; // upper-cased subjects merged into in the look under way
    bool m_scanning = false;
    bool m_again = false;
};
