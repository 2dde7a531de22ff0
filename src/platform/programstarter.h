#pragma once

#include <QString>

// Starts a program with one argument and does not wait for it. The path and the
// argument go to the system as a list, never through a shell, so a URL full of ";", "&"
// or "$(...)" reaches the program unchanged and runs nothing else. The argument is data:
// one that begins with "-" would be read as an option (some browsers take options that
// run commands), so it is refused. Throws VorrelError 5 when the start is refused (that,
// no such file, not executable, ...).
void StartProgram(const QString &program, const QString &argument);
