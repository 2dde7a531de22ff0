#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct AppState;
class UserInterface;

// The capture sequence and the capture dialog's actions, without the windows.

// The URL as taken from clipboard text: blanks around it and every trailing line break
// (with the blanks before it) removed. Line breaks become CR LF first, whatever the
// program that put the text there used.
QString UrlFromClipboard(const QString &clipboardText);

// "Unable to paste. No file has been selected ..." with its title and icon.
void ShowNoFileMessage(UserInterface &ui);

// The same for OK in the capture dialog with no subject file in its list, where the way
// out is its "New..." button.
void ShowNoFileInListMessage(UserInterface &ui);

// OK in the capture dialog while no subject file is chosen in its list (the current one
// was removed or renamed elsewhere): the user is to choose one.
void ShowChooseFileMessage(UserInterface &ui);

// The steps before the dialog: checks for a current file, takes the clipboard text into
// CaptureUrl and CaptureText. False, after telling the user why, when there is nothing to
// capture. Without `takeClipboard` the capture starts empty and the clipboard is taken
// later (TakeClipboard), once a window of the program has the focus.
bool BeginCapture(AppState &state, UserInterface &ui, bool takeClipboard = true);

// Takes the clipboard text into CaptureUrl and CaptureText; false, after "No URL to
// paste!", when it holds none.
bool TakeClipboard(AppState &state, UserInterface &ui);

// The step after the dialog: files the entry under capture, unless its URL is empty, and
// remembers it for "Take back last capture". False, after the user has been told why,
// when the entry was not written.
bool FileCapture(AppState &state, UserInterface &ui);

// The position in a list of subject names of the file at `path`: the name exactly as
// stored (blanks around it included), else the first name that forms the same file name
// (SubjectFilePath: letter case ignored the way it maps names); -1 when none does.
int FindSubjectFile(const AppState &state, const QStringList &names, const QString &path);

// OK of the capture dialog: records the boxes' texts (the description box's raw text,
// line breaks as CR LF) and the date stamp of the chosen option at `now`, makes the
// subject file current and loads it afresh from disk. False, after the user has been told
// why, when the entry cannot be filed there: the file could not be loaded (it is given
// up, no current file), or the entry would make it too long to load again. The dialog
// then stays open, so nothing typed is lost.
bool AcceptCapture(AppState &state, UserInterface &ui, const QString &urlBox,
    const QString &descriptionBox, int dateOption, const QString &subjectName,
    const QDateTime &now);
