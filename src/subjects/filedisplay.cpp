#include "subjects/filedisplay.h"

#include "common/appstate.h"
#include "common/userinterface.h"
#include "subjects/datadirectory.h"
#include "subjects/textfiles.h"

QString BoxTextFromFileText(const QString &fileText)
{
    return QString(fileText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString FileTextFromBoxText(const QString &boxText)
{
    QString text = boxText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void SaveEditedText(
    AppState &state, UserInterface &ui, const QString &windowFile, const QString &fileText)
{
    if (windowFile.isEmpty())
        return;
    BusyCursor busy(ui);
    state.currentFileText = fileText;
    WriteTextFile(ui, StoredPath(state, windowFile), state.currentFileText);
}
