#include "shell/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Calder Fenn"));
    QApplication::setApplicationName(QStringLiteral("URL Vorrel 95"));
    return RunProgram(app);
}
