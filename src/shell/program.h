#pragma once

class QApplication;

// The whole life of the program: refuses a second copy, shows the splash (which loads the
// settings), starts the main window and runs until it is closed. Returns the exit code.
// With paste, the program starts without the splash and pastes as soon as its main window
// is up; when a copy is running already, that copy is told to paste instead and this one
// ends quietly. Quiet: started for the browser's host, without the splash and without a
// paste; the host then hands its page over the session bus.
int RunProgram(QApplication &app, bool paste = false, bool quiet = false);
