#pragma once

#include <QString>

// A file the program can start: a regular file (links followed) we may execute.
bool IsProgramFile(const QString &path);

// The browser the desktop opens web pages with, as a program the capture can start with
// the URL as its one argument: the program of the desktop entry that
// `xdg-settings get default-web-browser` names, when its command line is that program and
// the URL alone; else `xdg-open`, which hands the URL to that same browser. Empty when
// neither can be found. Runs xdg-settings (at most a few seconds), never a shell.
QString DesktopDefaultBrowser();

// The program of a desktop entry's Exec value, when the value is a program followed by
// nothing but its field codes (%u, %U, %f, ...): the program as written. Empty otherwise
// (more arguments, wrappers such as "env A=b prog", unbalanced quotes).
QString ExecProgram(const QString &execValue);
