#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>

// File access for the program. Every path is taken exactly as given; the one lookup that
// ignores letter case is FindEntry, which the subject files use inside the data directory.
// Only regular files (or symbolic links to them) are opened, and opening never blocks.
// Every failure throws VorrelError with its number.
namespace Files {

// A name with each UTF-16 unit upper-cased on its own: the one mapping the program
// applies to both sides when it compares names ignoring case. (Full case mapping would
// turn "ß" into "SS", and case folding would miss "ırmak" formed as "IRMAK".)
QString UpperCaseName(const QString &name);

// The entries of `directory` whose names equal `name` under UpperCaseName, in the
// folder's own order, from one pass over it.
QStringList MatchingEntries(const QString &directory, const QString &name);

// The entry of `directory` that `name` stands for: `name` itself when something of
// exactly that name exists (no pass over the folder then), otherwise the first of
// MatchingEntries; empty when nothing matches. `known`, an entry found for the name
// before, is taken instead of a pass while it still exists and still matches.
QString FindEntry(const QString &directory, const QString &name, const QString &known = {});

bool FileExists(const QString &path); // a regular file, links followed
bool DirectoryExists(const QString &path); // a folder, links followed
bool PathExists(const QString &path); // anything at all, a dangling link too

// What is at `name` inside `directory` ("NEWS.URL", "REMOVED/DEAD LINKS.URL"), looked at
// without following any link below `directory`: a folder on the way that is a link makes
// the whole name Other. What the program does on its own, with nobody choosing a file
// (merging a conflict copy, a journal, retiring, taking back), reads and writes only a
// RegularFile here, or creates one where nothing is: never a file a link points to, which
// a sync tool could have placed to reach outside the data folder.
enum class EntryKind { Missing, RegularFile, Directory, Other };
EntryKind EntryInside(const QString &directory, const QString &name);
bool IsRegularFileInside(const QString &directory, const QString &name);

// Whether a read or a write goes through a symbolic link at the path itself. Refuse is
// for what the program does on its own (see EntryInside): a link there is error 75.
enum class Links { Follow, Refuse };

// Error 52 for a name no file can carry here: empty, or containing "/" or a NUL, which
// would reach outside the folder it is meant for.
void CheckFileName(const QString &name);

// Creates a folder. Error 75 when something of that name exists already.
void CreateDirectory(const QString &path);

// Opens the file for appending and closes it: creates it, empty, when missing. Fails
// when the folder is missing, the file may not be written, it is no regular file, or it
// is a link to nothing (a file is never created where a link points).
void OpenForAppend(const QString &path);

// Creates an empty file; an existing regular file is left as it is.
void CreateEmptyFile(const QString &path);

qint64 FileSize(const QString &path);

// What tells one version of a file from another without reading it: its size, its
// modification time in nanoseconds and its inode (a file replaced by rename is another
// inode). Links followed; size -1 when there is nothing to look at. Never throws.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp &other) const
    {
        return size == other.size && modified == other.modified && inode == other.inode;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
FileStamp StampOf(const QString &path);
QByteArray ReadWholeFile(const QString &path, Links links = Links::Follow);

// A file read piece by piece, for files too large to hold whole. Opening fails as
// ReadWholeFile does.
class InputFile {
public:
    explicit InputFile(const QString &path);
    // Up to maxSize bytes into buffer; 0 at the end of the file.
    qint64 read(char *buffer, qint64 maxSize);
    // Back to the first byte.
    void rewind();

private:
    QFile m_file;
};

// Replaces the file's content safely: the new content is written beside the old file,
// synced to the disk and renamed over it only when every byte is there; on any failure
// the old file stays as it was. A file whose owner may not write it is refused (even for
// root). Symbolic links are written through unless `links` refuses them; a link to
// nothing is refused. The permission bits are kept; a new file gets the system's (0666
// less the umask). The folder is synced after the rename, so that the new name survives
// a power cut too.
void WriteFileSafely(const QString &path, const QByteArray &content, Links links = Links::Follow);

// The same for content too large to hold whole: nextPiece() is called for piece after
// piece until it gives an empty one.
void WriteFileInPieces(const QString &path, const std::function<QByteArrayView()> &nextPiece,
    Links links = Links::Follow);

// The system calls through which the safe writer puts bytes on the disk: write(2) and
// fdatasync(2), with their results and errno. Tests put in a disk that fills up,
// fails or takes fewer bytes than it is given.
struct WriteCalls {
    std::function<ssize_t(int fd, const void *data, size_t size)> write;
    std::function<int(int fd)> sync;
    // fchmod(2) of the new file and fsync(2) of its folder after the rename; the system's
    // own when left empty.
    std::function<int(int fd, mode_t mode)> chmod = {};
    std::function<int(int fd)> syncFolder = {};
};

// Puts other write calls in place for as long as it lives (tests only).
class ScopedWriteCalls {
public:
    explicit ScopedWriteCalls(WriteCalls calls);
    ~ScopedWriteCalls();
    ScopedWriteCalls(const ScopedWriteCalls &) = delete;
    ScopedWriteCalls &operator=(const ScopedWriteCalls &) = delete;

private:
    WriteCalls m_previous;
};

// Copies a file to a new name, through the same safe writer. Error 58 when something of
// that name exists.
void CopyFile(const QString &from, const QString &to);

// Gives a file a new name, which must be free (error 58 otherwise; a name that differs
// only in letter case and names the file itself is fine). On one file system this is
// rename(2); across file systems a copy, checked byte for byte, after which the original
// is deleted. The original is never deleted before a complete copy exists.
void MoveFile(const QString &from, const QString &to);

void RemoveFile(const QString &path);

// Whether the owner of an existing file may not write it.
bool IsReadOnly(const QString &path);

// Removes what safe writes left in `directory` when the program was stopped in the middle
// of one (killed, a power cut): regular files named exactly as the safe writer names its
// new files, after a file whose name ends in `suffix` ("NEWS.URL.a1B2c3" for ".url"),
// last changed before `before` (nanoseconds since the epoch, the program's start: a write
// of this run is never touched). Gives the names removed; a file that cannot be removed
// stays.
QStringList RemoveLeftTemporaries(const QString &directory, const QString &suffix, qint64 before);

// Names of the regular files (or links to them) in a folder whose name ends in
// `suffix`, letter case ignored, in the folder's own order.
QStringList ListFiles(const QString &directory, const QString &suffix);

} // namespace Files
