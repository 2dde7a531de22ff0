#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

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

// What a merge knows beyond the two files.
struct MergeContext {
    // The lines of the subject's kept base: the last version this computer received. With
    // it the merge goes three ways: a line removed or changed on one side stays removed or
    // changed, and where both sides changed the same lines differently both are kept.
    std::optional<QStringList> base;
    // Lines (compared without blanks around them) the user of this computer took back:
    // never brought back by a merge.
    QSet<QString> takenBack;
};

// The merge of a subject's lines (`theirs`, the file under the subject's name) and a copy's
// (`mine`) with the context's rules. `clashes` counts the places changed both ways.
struct ContextMerge {
    QStringList lines;
    int clashes = 0;
};
ContextMerge MergeWithContext(
    const QStringList &subjectLines, const QStringList &copyLines, const MergeContext &context);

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
    int added = 0; // lines the subject did not hold before
    // Lines of the merged subject that are new to this computer: not in the base, or
    // without a base the lines added. The caller leaves out its own captures and counts
    // the rest in `received`, which the message tells.
    QStringList newLines;
    int received = 0;
    int clashes = 0; // places changed differently on both sides, kept both ways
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
ConflictMergeResult MergeConflictCopy(
    const QString &dataDirectory, const QString &copyName, const MergeContext &context = {});

// Appends those of `lines` the subject file does not hold (compared without blanks around
// them), in their order, through the safe writer and only over what was read; never
// through a symbolic link, never past the size limit. The number of lines appended.
int AppendLinesToSubject(const QString &path, const QStringList &lines);

// What the user is told about a merge; empty when nothing is worth saying.
QString ConflictMergeMessage(const QString &copyName, const ConflictMergeResult &result);
