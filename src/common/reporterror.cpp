/*
 * Formats an error number with its description, appends an optional detail paragraph after a blank
 * line, and shows it in a stop box under the default pointer.
 */
#include "common/failuretrap.h"

QString ErrorReportText(int errorNumber)
{
    return QStringLiteral("Error: %1. %2").arg(errorNumber).arg(ErrorDescription(errorNumber));
}

void ReportError(UserInterface &ui, int errorNumber)
{
    ReportError(ui, errorNumber, QString());
}

void ReportError(UserInterface &ui, int errorNumber, const QString &detail)
{
    // The caller's pointer, perhaps the hourglass, is saved here and restored once the box closes.
    const UserInterface::Cursor found = ui.cursor();
    ui.setCursor(UserInterface::Cursor::Default);
    QString text = ErrorReportText(errorNumber);
    if (!detail.isEmpty())
        text += QStringLiteral("\r\n\r\n") + detail;
    ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("URL VORREL"), text);
    ui.setCursor(found);
}
