#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

// File access for the program. Names inside the data directory are matched without
// regard to letter case (news.url answers to NEWS.URL): an exact match wins, otherwise
// the first entry equal ignoring case. Every failure throws VorrelError with its number.
namespace Files {

// The path as it stands on disk: each component that does not exist as written is
// replaced by the first entry of its directory that is equal ignoring case. Components
// that match nothing are kept as written.
QString FindPath(const QString &path);

bool FileExists(const QString &path);      // a file (not a folder), case ignored
bool DirectoryExists(const QString &path); // a folder, case ignored
bool PathExists(const QString &path);      // anything at all, case ignored

// Error 52 for a name no file can carry here: empty, or containing "/" or a NUL, which
// would reach outside the folder it is meant for.
void CheckFileName(const QString &name);

// Creates a folder. Error 75 when something of that name (in any case) exists already.
void CreateDirectory(const QString &path);

// Opens the file for appending and closes it: creates it, empty, when missing. Fails
// when the folder is missing or the file may not be written.
void OpenForAppend(const QString &path);

// Creates an empty file if none exists; an existing file is left as it is.
void CreateEmptyFile(const QString &path);

qint64 FileSize(const QString &path);
QByteArray ReadWholeFile(const QString &path);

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

// Replaces the file's content safely: the new content is written beside the old file
// and renamed over it only when complete. A file whose owner may not write it is
// refused and left as it is (even for root). Symbolic links are written through; the
// permission bits are kept.
void WriteFileSafely(const QString &path, const QByteArray &content);

// The same for content too large to hold whole: nextPiece() is called for piece after
// piece until it gives an empty one. A failure leaves the old file as it is.
void WriteFileInPieces(const QString &path, const std::function<QByteArrayView()> &nextPiece);

// Copies a file, through the same safe writer. The destination is replaced if it exists.
void CopyFile(const QString &from, const QString &to);

void RemoveFile(const QString &path);

// Whether the owner of an existing file may not write it.
bool IsReadOnly(const QString &path);

// Names of the files in a folder whose name ends in `suffix`, letter case ignored.
QStringList ListFiles(const QString &directory, const QString &suffix);

} // namespace Files
