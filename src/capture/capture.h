#pragma once

#include <QString>

struct AppState;
class UserInterface;
class QWidget;

// When the clipboard is read: at once, or once the capture dialog has the focus (a Wayland
// compositor gives the clipboard only to the window with the focus).
enum class ClipboardTiming { AtOnce, WhenDialogActive };

// The main window's Paste: takes the URL from the clipboard, asks for its description in
// the capture dialog and files the entry into the chosen subject file. Only the dialog's
// OK (or a choice in its list) files anything. `requestedBy` names another program that
// asked for the capture (empty: the user's own Paste button): the dialog then says so and
// holds back OK and Enter for a moment after it takes the focus, so that keys the user
// meant for another window file nothing.
void Capture(AppState &state, UserInterface &ui, QWidget *parent,
    ClipboardTiming clipboard = ClipboardTiming::AtOnce, const QString &requestedBy = QString());

// A page the browser sent: the capture dialog opens with its URL and `description` (the
// page's title or the selected text), selected, and no title is fetched when it is given.
// Returns what became of it, in words for the browser to show: the file it went into, a
// cancel, or why it was not filed.
QString CaptureFromBrowser(AppState &state, UserInterface &ui, QWidget *parent, const QString &url,
    const QString &description, const QString &requestedBy);

// "Take back last capture": the capture dialog opens with the URL and description of the
// entry just filed, and its OK moves the entry to the file chosen; Cancel leaves it where
// it was.
void TakeBackCapture(AppState &state, UserInterface &ui, QWidget *parent);
