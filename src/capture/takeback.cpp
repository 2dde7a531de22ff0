#include "capture/takeback.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/userinterface.h"
#include "subjects/datadirectory.h"
#include "subjects/textfiles.h"

bool CanTakeBackCapture(const AppState &state)
{
    return !state.lastCapture.filePath.isEmpty();
}

std::optional<QString> TextWithoutEntry(const QString &fileText, const QString &entryLine)
{
    const QString wanted = entryLine + CrLf;
    for (qsizetype at = fileText.lastIndexOf(wanted); at >= 0;
         at = at == 0 ? -1 : fileText.lastIndexOf(wanted, at - 1)) {
        // A whole line: at the start of the text or after a line break.
        if (at == 0 || fileText.at(at - 1) == QLatin1Char('\n')
            || fileText.at(at - 1) == QLatin1Char('\r'))
            return QString(fileText).remove(at, wanted.size());
    }
    return std::nullopt;
}

bool TakeBackLastCapture(AppState &state, UserInterface &ui)
{
    if (!CanTakeBackCapture(state))
        return false;
    const AppState::FiledCapture filed = state.lastCapture;
    const QString path = StoredPath(state, filed.filePath);
    const TextFileContent content = ReadTextFile(ui, path);
    if (!content.complete)
        return false;
    const std::optional<QString> rest = TextWithoutEntry(content.text, filed.entryLine);
    if (!rest) {
        state.lastCapture = {};
        ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel"),
            QStringLiteral("The entry filed last is no longer in %1, so there is nothing to "
                           "take back.")
                .arg(BaseName(filed.filePath)));
        return false;
    }
    // The writer ends the text with a line break of its own: every other byte stays.
    QString text = *rest;
    if (text.endsWith(CrLf))
        text.chop(2);
    if (!WriteTextFile(ui, path, text, SubjectFileEncoding))
        return false;
    state.lastCapture = {};
    // The copy in memory follows the file it was read from.
    if (!state.currentFileName.isEmpty() && StoredPath(state, state.currentFileName) == path)
        LoadCurrentFile(state, ui);
    state.captureUrl = filed.url;
    state.captureText = filed.text;
    return true;
}
