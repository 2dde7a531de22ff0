#pragma once

struct AppState;
class UserInterface;
class QWidget;

// When the clipboard is read: at once, or once the capture dialog has the focus (a Wayland
// compositor gives the clipboard only to the window with the focus).
enum class ClipboardTiming { AtOnce, WhenDialogActive };

// The main window's Paste: takes the URL from the clipboard, asks for its description in
// the capture dialog and files the entry into the chosen subject file. Only the dialog's
// OK (or a choice in its list) files anything.
void Capture(AppState &state, UserInterface &ui, QWidget *parent,
    ClipboardTiming clipboard = ClipboardTiming::AtOnce);

// "Take back last capture": the capture dialog opens with the URL and description of the
// entry just filed, and its OK moves the entry to the file chosen; Cancel leaves it where
// it was.
void TakeBackCapture(AppState &state, UserInterface &ui, QWidget *parent);
