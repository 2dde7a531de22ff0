#include "common/appstate.h"
#include "platform/settingsbackend.h"
#include "settings/settings.h"
#include "subjects/datadirectory.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Calder Fenn"));
    QApplication::setApplicationName(QStringLiteral("URL Vorrel 95"));

    AppState state;
    state.programDirectory = DefaultProgramDirectory();
    SettingsBackend store;
    LoadSettings(state, store);
    return 0;
}
