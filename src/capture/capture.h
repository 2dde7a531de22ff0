#pragma once

struct AppState;
class UserInterface;
class QWidget;

// The main window's Paste: takes the URL from the clipboard, asks for its description in
// the capture dialog and files the entry into the chosen subject file.
void Capture(AppState &state, UserInterface &ui, QWidget *parent);

// "Take back last capture": the entry just filed comes out of its file again, and the
// capture dialog opens with its URL and description, to file it elsewhere.
void TakeBackCapture(AppState &state, UserInterface &ui, QWidget *parent);
