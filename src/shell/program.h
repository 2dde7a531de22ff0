#pragma once

class QApplication;

// The whole life of the program: refuses a second copy, shows the splash (which loads the
// settings), starts the main window and runs until it is closed. Returns the exit code.
int RunProgram(QApplication &app);
