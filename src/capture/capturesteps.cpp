#include "capture/capturesteps.h"

#include "browser/browser.h"
#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "subjects/datadirectory.h"

namespace {
const QString CrLf = QStringLiteral("\r\n");
}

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

void ShowNoFileMessage(UserInterface &ui)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
        QStringLiteral("Unable to paste. No file has been selected, so there is "
                       "nothing to paste into.\r\n\r\n"
                       "You can use the \"File...\" button to select a file."));
}

bool BeginCapture(AppState &state, UserInterface &ui)
{
    if (state.currentFileName.isEmpty()) {
        ShowNoFileMessage(ui);
        return false;
    }
    state.captureUrl = UrlFromClipboard(ui.clipboardText());
    if (state.captureUrl.isEmpty()) {
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL VORREL"),
            QStringLiteral("No URL to paste!"));
        return false;
    }
    state.captureText = state.captureUrl;
    return true;
}

void FileCapture(AppState &state, UserInterface &ui)
{
    if (TrimBlanks(state.captureUrl).isEmpty())
        return;
    AppendEntry(
        state, ui, MakeEntryLine(state.captureUrl, state.captureText, state.captureDateStamp));
}

int FindSubjectName(const QStringList &names, const QString &wanted)
{
    for (int i = 0; i < names.size(); ++i) {
        if (TrimBlanks(names.at(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void AcceptCapture(AppState &state, UserInterface &ui, const QString &urlBox,
    const QString &descriptionBox, int dateOption, const QString &subjectName, const QDateTime &now)
{
    // The description box breaks lines with LF; the file wants CR LF.
    QString description = descriptionBox;
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    description.replace(QLatin1Char('\n'), CrLf);
    state.captureText = TrimBlanks(description).toString();
    state.captureUrl = TrimBlanks(urlBox).toString();
    state.captureDateStamp = DateStampText(dateOption, now, LocaleDateFormats());
    state.currentFileName = SubjectFilePath(state, subjectName);
    LoadCurrentFile(state, ui);
}

void BrowseUrlNow(
    AppState &state, UserInterface &ui, BrowserConversation &conversation, const QString &urlBox)
{
    FailureTrap trap(ui);
    trap.run([&] {
        if (state.browserPath.isEmpty()) {
            SelectBrowser(state, ui);
            if (state.browserPath.isEmpty())
                return;
        }
        const QString url = TrimBlanks(urlBox).toString();
        if (url.isEmpty())
            return;
        BrowseURL(state, ui, conversation, url, state.browserPath);
    });
}
