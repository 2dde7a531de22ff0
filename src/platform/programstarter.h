#pragma once

#include <QString>

// Starts a program with one argument and does not wait for it. The path and the
// argument go to the system as a list, never through a shell, so a URL full of ";", "&"
// or "$(...)" reaches the program unchanged and runs nothing else. The argument is data:
// it is refused when a program could read it as an option (see IsPlainArgument), since
// some browsers take options that run commands. Throws VorrelError 5 when the start is
// refused (that, no such file, not executable, ...).
void StartProgram(const QString &program, const QString &argument);

// Whether an argument is plain data: it holds no control character (C0 with TAB, CR, LF
// and NUL, DEL, C1), and its first character that is not white space or invisible is not
// "-". Programs trim white space of every kind before they look for an option.
bool IsPlainArgument(const QString &argument);
