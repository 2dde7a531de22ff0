#pragma once

#include <QString>
#include <optional>

struct AppState;
class UserInterface;

// "Take back last capture": the entry the last capture filed comes out of its subject
// file again, so that the user can file it elsewhere.

// Whether there is a capture to take back.
bool CanTakeBackCapture(const AppState &state);

// The file's text (lines each ending in CR LF) without the last place where the entry
// line stands as whole lines; nothing when it stands nowhere.
std::optional<QString> TextWithoutEntry(const QString &fileText, const QString &entryLine);

// Reads the file of the last capture afresh and takes out that entry's line, leaving
// every other line as it is now on disk. True when it was taken out: CaptureUrl and
// CaptureText then hold the entry's URL and description, for the capture dialog. False,
// after telling the user why, when the line is no longer there or the file cannot be
// read or written; the capture is forgotten unless the file could not be read or written.
bool TakeBackLastCapture(AppState &state, UserInterface &ui);
