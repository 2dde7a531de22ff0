#pragma once

#include <QString>

// Where the window program (vorrel-app) is, seen from the small client `vorrel` at
// `clientPath`: where it is installed, `installed` from the client's folder
// ("../libexec/vorrel/vorrel-app"), else in the same folder (a build folder). Empty when
// neither is there.
QString GuiProgramPath(const QString &clientPath, const QString &installed);
