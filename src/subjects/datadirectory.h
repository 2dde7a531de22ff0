#pragma once

#include <QString>

struct AppState;
class UserInterface;

// The folder inside the data directory that removed subject files move into.
inline const QString RemovedFolder = QStringLiteral("REMOVED");

// The main window's caption while no subject file is current.
QString NoFileCaption();

// The caption while the current subject file is gone: another program removed or renamed
// it, and it is not made again.
QString GoneFileCaption(const QString &name);

// The per-user folder that stands in for the program's own folder, ending in "/":
// $XDG_DATA_HOME/Calder Fenn/URL Vorrel 95/. Not created here.
QString DefaultProgramDirectory();

// Creates "DATA" and its "REMOVED" in the program directory and points DataDirectory
// at it. Failures are ignored; DataDirectory is set in any case.
void EnsureDataDirectories(AppState &state);

// Creates "data" in the program directory (the same folder as "DATA" when that
// exists) and points DataDirectory at it; REMOVED is left to whoever needs it.
void RecreateDataDirectory(AppState &state);

// DataDirectory + the name in capitals + ".URL". Only the name is upper-cased: on a
// file system that tells case apart, the directory must stay as it is.
QString SubjectFilePath(const AppState &state, const QString &name);

// The file that `path` names, as it is stored on disk. Inside the data directory and its
// REMOVED folder names match without regard to letter case (news.url answers to
// NEWS.URL; an exact name wins); any other path, or one that matches nothing, is taken
// as given. Resolve once per operation and pass the result on.
QString StoredPath(const AppState &state, const QString &path);

// StoredPath of CurrentFileName. The file last found under another letter case is tried
// first, with one stat instead of a pass over the folder, and taken only while it still
// exists, still matches and no file carries the exact name; so a capture loads and
// writes back the same file, and capturing again into it needs no pass either.
QString CurrentStoredPath(AppState &state);

// Where CurrentFileText is written back: the file it was read from while that is still
// there under a name of the subject, so that a file another program made meanwhile under
// the exact name is never written over; otherwise as CurrentStoredPath finds it.
QString WriteBackPath(AppState &state);

// Trims, drops one leading line break and all trailing ones, ends in one CR LF.
QString NormaliseFileText(const QString &text);

// Loads CurrentFileName into CurrentFileText, or gives the file up (no current file).
// A current file that another program removed or renamed is not made again: the caption
// says it is gone, and the file stays current so that nothing else is chosen for the user.
void LoadCurrentFile(AppState &state, UserInterface &ui);

// Whether the program may change the file at `path` (a stored path) on its own, when the
// user did not choose that very file (retiring links, taking a capture back): a regular
// file inside the data directory, with no link on the way (Files::EntryInside), or
// nothing at all there. When it may not, the user is told that nothing was changed in it.
bool MayChangeOnItsOwn(const AppState &state, UserInterface &ui, const QString &path);
// True when the current file is gone (see LoadCurrentFile): marks it so, sets the caption.
bool CurrentFileIsGone(AppState &state, UserInterface &ui);

// Tells the user that the current subject file is gone and how to go on.
void ShowCurrentFileGone(const AppState &state, UserInterface &ui);
