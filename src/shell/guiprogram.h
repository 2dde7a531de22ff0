#pragma once

#include <QString>

// Where the window program (vorrel-app) is, seen from the small client `vorrel` at
// `clientPath`: installed beside it under libexec, or in the same folder (a build folder).
// Empty when neither is there.
QString GuiProgramPath(const QString &clientPath);
