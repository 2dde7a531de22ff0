#pragma once

#include "common/appstate.h"

#include <QString>
#include <optional>

class UserInterface;

// "Take back last capture": the entry the last capture filed moves to where the user
// chooses. It is a move: the entry's line stays in its file, byte for byte, until the
// capture dialog's OK files it elsewhere; Cancel leaves everything as it was.

// Whether there is a capture to take back.
bool CanTakeBackCapture(const AppState &state);

// The file's text (lines each ending in CR LF) without the last place where the entry
// line stands as whole lines; nothing when it stands nowhere.
std::optional<QString> TextWithoutEntry(const QString &fileText, const QString &entryLine);

// Checks, without changing anything, that the entry the last capture filed still stands
// in its file. True when it does: CaptureUrl and CaptureText then hold the entry's URL
// and description, for the capture dialog. False, after telling the user why, when the
// file is gone or the line is no longer in it (the capture is then forgotten), or when
// the file cannot be read.
bool TakeBackLastCapture(AppState &state, UserInterface &ui);

// OK of the capture dialog opened by a take-back: files the entry under capture where the
// dialog chose, then takes the line `from` filed out of its file. Into the same file,
// both happen in one write. False, after the user has been told why, when the entry was
// not filed: the old line then stays where it was. A line that can no longer be taken out
// (changed or removed meanwhile) is left as it is, and the user is told.
bool MoveTakenBackCapture(AppState &state, UserInterface &ui, const AppState::FiledCapture &from);
