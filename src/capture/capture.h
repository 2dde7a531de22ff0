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

// "Take back last capture": the entry just filed comes out of its file again, and the
// capture dialog opens with its URL and description, to file it elsewhere.
void TakeBackCapture(AppState &state, UserInterface &ui, QWidget *parent);
