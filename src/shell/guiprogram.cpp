/*
 * Returns the absolute path of the first executable file among the installed location and the
 * client's own folder, else empty.
 */
#include "shell/guiprogram.h"

#include <QFileInfo>

QString GuiProgramPath(const QString &clientPath, const QString &installed)
{
    const QString folder = QFileInfo(clientPath).absolutePath();
    for (const QString &candidate :
        { folder + QLatin1Char('/') + installed, folder + QStringLiteral("/vorrel-app") }) {
        const QFileInfo program(candidate);
        if (program.isFile() && program.isExecutable())
            return program.absoluteFilePath();
    }
    return {};
}
