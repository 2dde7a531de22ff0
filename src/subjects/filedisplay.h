#pragma once

#include <QString>

struct AppState;
class UserInterface;

// The file work behind the viewer and editor (frmFileDisplay).

// A text box breaks lines with "\n"; the program's texts with CR LF.
QString BoxTextFromFileText(const QString &fileText);
// Takes the raw text of a text box (paragraph and line separators, "\n"), keeping every
// character as it is (a no-break space stays one).
QString FileTextFromBoxText(const QString &boxText);

// The edited text becomes CurrentFileText and is written to the window's file; a
// failure is reported. Nothing is done when the window has no file.
void SaveEditedText(
    AppState &state, UserInterface &ui, const QString &windowFile, const QString &fileText);
