#include "common/failuretrap.h"

void ReportError(UserInterface &ui, int errorNumber)
{
    const UserInterface::Cursor found = ui.cursor();
    ui.setCursor(UserInterface::Cursor::Default);
    ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("URL VORREL"),
                   QStringLiteral("Error: %1. %2").arg(errorNumber).arg(ErrorDescription(errorNumber)));
    ui.setCursor(found);
}
