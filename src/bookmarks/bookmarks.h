#pragma once

#include "bookmarks/bookmarkfile.h"
#include "capture/entryformat.h"

#include <QList>
#include <QString>
#include <QStringList>

struct AppState;
class UserInterface;

// Subject files out to a bookmarks file and links in from one, for the list window's
// File menu. The window only calls ExportBookmarks and ImportBookmarks.

// ---- Export --------------------------------------------------------------------------

// An entry's text without its date stamp, and the stamp's moment in seconds since 1970.
struct StampedTitle {
    QString title;
    qint64 date = 0; // 0 when the text ends in no stamp that can be read back
};

// Takes "   [" stamp "]" off the end of an entry's text when the stamp is exactly what
// one of the date options writes in the present locale; otherwise the text stays whole,
// so that nothing the user typed is lost.
StampedTitle SplitDateStamp(const QString &text, const DateFormats &formats);

// Every subject file of the data directory as a folder named as the subject, in list
// order; only the one named `onlyName` when that is not empty. Entries are read by the
// subject file rules. Throws VorrelError when a file cannot be read.
QList<BookmarkFolder> ReadSubjectFolders(
    const QString &dataDirectory, const QString &onlyName, const DateFormats &formats);

// "EXPORT BOOKMARKS..." (every subject file) and "EXPORT SELECTED..." (selectedName):
// asks where, asks before replacing a file, writes the bookmarks file.
void ExportBookmarks(AppState &state, UserInterface &ui, const QString &selectedName = QString());

// ---- Import --------------------------------------------------------------------------

// A folder's name made into a subject name a file can carry: no "/", "\", control
// characters or characters Windows refuses, no blanks or dots at the ends, not empty,
// and short enough that its file name (capitals and ".URL") takes at most 255 bytes.
QString MakeSubjectName(const QString &folderName);

// One subject file that receives links.
struct ImportFile {
    QString name; // the subject name as the list will show it, e.g. NEWS-2
    QString path; // SubjectFilePath(name)
    bool exists = false;
    QByteArray original; // its bytes when the plan was made
    QString text; // what WriteTextFile is to write
    qint64 length = 0; // the file's length once written
    int added = 0;
};

struct ImportPlan {
    QList<ImportFile> files; // the files that receive links, in the order first used
    int links = 0; // links to be written
    int alreadyFiled = 0; // links whose URL the subject file holds already
    int unsafeLinks = 0; // javascript: and data: links
    int tooLong = 0; // links whose entry alone passes the size limit
    bool replacedBytes = false; // the bookmarks file had bytes that are not UTF-8
    QStringList renamed; // "name" → NAME, for folder names that were changed
    QStringList overflows; // NAME → NAME-2, NAME-3
};

// Where every link of the file goes: each folder that holds links to the subject of its
// name, links in no folder to the subject named by the bookmarks file. Reads the
// subject files that exist; writes nothing. Throws VorrelError when one cannot be read.
ImportPlan PlanImport(const AppState &state, const BookmarkFileContent &content,
    const QString &fileSubject, const DateFormats &formats);

// "312 links in 9 subject files, 14 already filed.", the files by name, and what else
// the user should know; every list cut after a few lines, so the box fits a screen.
QString ImportSummary(const ImportPlan &plan);

// Writes the planned files. A file changed on disk since the plan was made is left
// alone; a file that cannot be written does not stop the others, and the user is told
// which were not written, and why. False when a write failed.
bool WriteImportPlan(AppState &state, UserInterface &ui, const ImportPlan &plan);

// "IMPORT BOOKMARKS...": asks for the file, reads it, shows the summary and, once the
// user confirms, writes. True when subject files may have changed.
bool ImportBookmarks(AppState &state, UserInterface &ui);
