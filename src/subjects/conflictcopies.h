#pragma once

#include <QString>
#include <QStringList>

// Sync tools keep both versions when two computers change one file at the same time: the
// second under a name of their own beside the first. Such a copy is no subject of its
// own; its links belong to the subject it was copied from.

// The file name of the subject a conflict copy belongs to ("NEWS.URL" for
// "NEWS.sync-conflict-20261214-032203-2F6QZKS.URL"); empty when the name is no conflict
// copy. Knows the names Syncthing, Nextcloud/ownCloud and Dropbox give, letter case
// ignored.
QString ConflictCopySubject(const QString &fileName);
bool IsConflictCopyName(const QString &fileName);

// The lines of a subject with a copy's lines added: each line of the copy the subject
// does not hold (compared without blanks around it) is appended in the copy's order;
// empty lines are not. Trailing empty lines of the subject go, so the new lines follow
// its last entry.
struct MergedLines {
    QStringList lines;
    int added = 0;
};
MergedLines MergeCopyLines(const QStringList &subjectLines, const QStringList &copyLines);

// What became of one conflict copy.
struct ConflictMergeResult {
    enum class Outcome {
        Merged, // the subject holds the copy's lines; the copy is in REMOVED
        TooLong, // the subject would pass the size limit: nothing written, the copy stays
        BecameSubject, // there was no such subject: the copy was renamed to be it
        NotOrdinary, // `offender` is a link or no regular file: nothing read, the copy stays
        Failed, // a file could not be read or written, or kept changing: the copy stays
    };
    Outcome outcome = Outcome::Failed;
    QString subjectName; // the subject's name as the lists show it ("NEWS")
    int added = 0;
    qint64 length = 0; // TooLong: the length the subject would have had
    QString offender; // NotOrdinary: the name in the data folder that is no ordinary file
    int error = 0; // Failed: the error number, 0 when the copy was gone or kept changing
};

// Merges the conflict copy `copyName` of the data directory into its subject and moves
// the copy into REMOVED under a free name. A copy whose subject does not exist becomes
// that subject, renamed as it is. The subject is written through the safe writer, and
// only while it still holds what was read: a file that changes meanwhile is read again.
// Only regular files of the data folder are read or written, never through a link (a
// sync tool carries links from other computers). Tells the user nothing: that is the
// caller's.
ConflictMergeResult MergeConflictCopy(const QString &dataDirectory, const QString &copyName);

// What the user is told about a merge; empty when nothing is worth saying.
QString ConflictMergeMessage(const QString &copyName, const ConflictMergeResult &result);
