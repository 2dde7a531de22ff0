#pragma once

#include <QString>
#include <QStringList>

struct AppState;
class FailureTrap;
class UserInterface;

// The file work behind the subject file list window (frmFileList). The window shows the
// names and runs these; a failure is left in the caller's trap, or reported by the
// subject operations themselves.

// The list's content: the subject names of DataDirectory, letter case ignored in the
// order. An unset or missing data directory is replaced by the program directory's
// "data" folder first, without a message.
QStringList ReadFileList(AppState &state, FailureTrap &trap);

// The list's entries as the files they stand for: the stored file names (NEWS.URL,
// news.url), in the list's order. Each entry keeps its file: two files whose names differ
// only in letter case are two entries, each acting on its own file.
QStringList ReadListedFiles(AppState &state, FailureTrap &trap);

// The path a list entry's commands act on: SubjectFilePath of its name, as the program
// forms every subject path, while that finds this very file; the stored name itself for
// a file that another one, differing only in letter case, would shadow.
QString ListedFilePath(const AppState &state, const QString &storedFile);

// Makes the named subject the current file and loads it.
void UseSubjectFile(AppState &state, UserInterface &ui, const QString &name);

// Makes the listed file (its stored name) the current file and loads it.
void UseListedFile(AppState &state, UserInterface &ui, const QString &storedFile);

// Creates a new subject file with the name the user gives. True when a name was given,
// so the list is to be read again.
bool AddNewSubjectFile(AppState &state, UserInterface &ui);

// Asks for a .url file and copies it into the data directory under its own name, unless
// that name is taken there. True when a copy was tried, so the list is to be read again.
bool CopyFileIntoDataDirectory(AppState &state, UserInterface &ui, FailureTrap &trap);

// Renames the listed file (its stored name) unless it is the current file. True when the
// list is to be read again.
bool RenameListedFile(AppState &state, UserInterface &ui, const QString &storedFile);

// After the user's confirmation moves the listed file (its stored name) into REMOVED,
// unless it is the current file. True when the list is to be read again.
bool RemoveListedFile(AppState &state, UserInterface &ui, const QString &storedFile);
