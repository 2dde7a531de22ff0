#include "capture/capturesteps.h"

#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/userinterface.h"
#include "subjects/collection.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplay.h"

QString UrlFromClipboard(const QString &clipboardText)
{
    // Programs on this platform end lines with LF; the capture's rules speak of CR LF.
    QString text;
    text.reserve(clipboardText.size());
    const qsizetype n = clipboardText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = clipboardText.at(i);
        if (c == QLatin1Char('\r')) {
            text += CrLf;
            if (i + 1 < n && clipboardText.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            text += CrLf;
        } else {
            text += c;
        }
    }
    text = TrimBlanks(text).toString();
    while (text.endsWith(CrLf)) {
        text.chop(2);
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
    }
    return text;
}

namespace {

void ShowNothingToPasteInto(UserInterface &ui, const QString &wayOut)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
        QStringLiteral("Unable to paste. No file has been selected, so there is "
                       "nothing to paste into.\r\n\r\n")
            + wayOut);
}

} // namespace

void ShowNoFileInListMessage(UserInterface &ui)
{
    ShowNothingToPasteInto(
        ui, QStringLiteral("You can use the \"New...\" button to create a file."));
}

void ShowChooseFileMessage(UserInterface &ui)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
        QStringLiteral("Please choose the subject file to paste into from the \"Paste into\" "
                       "list."));
}

void ShowNoFileMessage(UserInterface &ui)
{
    ShowNothingToPasteInto(
        ui, QStringLiteral("You can use the \"File...\" button to select a file."));
}

bool BeginCapture(AppState &state, UserInterface &ui, bool takeClipboard)
{
    if (state.currentFileName.isEmpty()) {
        ShowNoFileMessage(ui);
        return false;
    }
    if (!takeClipboard) {
        state.captureUrl.clear();
        state.captureText.clear();
        return true;
    }
    return TakeClipboard(state, ui);
}

bool TakeClipboard(AppState &state, UserInterface &ui)
{
    state.captureUrl = UrlFromClipboard(ui.clipboardText());
    if (state.captureUrl.isEmpty()) {
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL VORREL"),
            QStringLiteral("No URL to paste!"));
        return false;
    }
    state.captureText = state.captureUrl;
    return true;
}

bool FileCapture(AppState &state, UserInterface &ui)
{
    if (TrimBlanks(state.captureUrl).isEmpty())
        return true;
    const QString line = MakeEntryLine(state.captureUrl, state.captureText, state.captureDateStamp);
    if (!AppendEntry(state, ui, line))
        return false;
    state.lastCapture = { WriteBackPath(state), line, state.captureUrl, state.captureText };
    // Journaled, so that a sync tool that loses it on its way does not lose it for good.
    if (state.collection)
        state.collection->captureFiled(state.lastCapture.filePath, line);
    return true;
}

int FindSubjectFile(const AppState &state, const QStringList &names, const QString &path)
{
    // The name as stored wins: blanks around it are part of it, and of two names that
    // differ only in letter case the one the path was formed from is meant.
    const QString wanted = BaseName(path);
    const int exact = int(names.indexOf(wanted));
    if (exact >= 0)
        return exact;
    // Else a name that forms the same file name, with the one mapping the paths use.
    const QString formed = BaseName(SubjectFilePath(state, wanted));
    for (int i = 0; i < names.size(); ++i) {
        if (BaseName(SubjectFilePath(state, names.at(i))) == formed)
            return i;
    }
    return -1;
}

bool AcceptCapture(AppState &state, UserInterface &ui, const QString &urlBox,
    const QString &descriptionBox, int dateOption, const QString &subjectName, const QDateTime &now)
{
    state.captureText = TrimBlanks(FileTextFromBoxText(descriptionBox)).toString();
    state.captureUrl = TrimBlanks(urlBox).toString();
    state.captureDateStamp = DateStampText(dateOption, now, LocaleDateFormats());
    state.currentFileName = SubjectFilePath(state, subjectName);
    LoadCurrentFile(state, ui);
    // Given up: the user has been told why and picks another file.
    if (state.currentFileName.isEmpty())
        return false;
    if (state.captureUrl.isEmpty())
        return true;
    return EntryFitsFile(
        state, ui, MakeEntryLine(state.captureUrl, state.captureText, state.captureDateStamp));
}
