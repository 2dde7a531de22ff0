#pragma once

struct AppState;
class UserInterface;
class QWidget;

// The main window's Paste: takes the URL from the clipboard, asks for its description in
// the capture dialog and files the entry into the chosen subject file.
void Capture(AppState &state, UserInterface &ui, QWidget *parent);
