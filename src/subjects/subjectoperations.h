#pragma once

#include <QString>
#include <QStringList>

struct AppState;
class UserInterface;

// Asks for a name with "New File" and creates the subject file empty. DialogFileName
// holds the name typed (empty: nothing was made).
void CreateSubjectFile(AppState &state, UserInterface &ui);

// Asks for a new name with "Rename File"; copies the file under it, then deletes the old.
void RenameSubjectFile(AppState &state, UserInterface &ui, const QString &path);

// Moves a subject file into the data directory's REMOVED folder.
void MoveToRemoved(AppState &state, UserInterface &ui, const QString &path);

// The subject files of the data directory (file names ending in ".url" in any case, as
// stored), sorted by their names without it, letter case ignored.
QStringList ListSubjectFiles(const QString &dataDirectory);

// The subject names of the data directory (file names without ".url", case as stored),
// sorted with letter case ignored.
QStringList ListSubjectNames(const QString &dataDirectory);
