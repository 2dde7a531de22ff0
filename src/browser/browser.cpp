#include "browser/browser.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/browserconversation.h"
#include "platform/desktopbrowser.h"
#include "platform/errors.h"
#include "platform/programstarter.h"
#include "subjects/textfiles.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Where the system's programs are, browsers among them.
constexpr const char *ProgramsFolder = "/usr/bin";

// The retries on time-out one DDEOpenURL call allows, both requests together.
constexpr int MaxTimeoutRetries = 10;

const QString StartErrorText
    = QStringLiteral("Error starting browser. If your browser is running, close it and try again.");

void ShowDdeError(UserInterface &ui, const QString &description)
{
    ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("URL Vorrel 95 DDE Error"),
        QStringLiteral("URL Vorrel Error while attempting DDE: ") + CrLf + CrLf + description + CrLf
            + CrLf
            + QStringLiteral("The browser you have selected is already running. It "
                             "seems that your browser does not support Dynamic Data "
                             "Exchange (DDE). This means that it will have to be "
                             "closed after each page display. Please close it and "
                             "try again."));
}

void ShowStartError(UserInterface &ui, const QString &title)
{
    ui.showMessage(UserInterface::Icon::Exclamation, title, StartErrorText);
}

// StartBrowser's result for an argument it would not hand to any program.
constexpr int RefusedArgument = -1;

// Tells the user why an argument was not handed to the browser. The browser was never
// asked, so nothing is known about it: its conversation stays as it was.
void ShowRefusedArgument(UserInterface &ui, const QString &title)
{
    ui.showMessage(UserInterface::Icon::Exclamation, title,
        QStringLiteral("The browser was not started: this address begins with \"-\" or holds "
                       "a control character, so the browser could take it for a "
                       "command-line option.\r\n\r\nPlease correct the address and try "
                       "again."));
}

// Starts the browser with one argument; the error number when the system refused,
// RefusedArgument for an argument that could pass for an option, else 0.
int StartBrowser(const QString &browserPath, const QString &argument)
{
    if (!IsPlainArgument(argument))
        return RefusedArgument;
    try {
        StartProgram(browserPath, argument);
    } catch (const VorrelError &error) {
        return error.number();
    } catch (const std::bad_alloc &) {
        return ErrorNumber::OutOfMemory;
    }
    return 0;
}

bool IsIExplore(const QString &browserName)
{
    return browserName.compare(QLatin1String("IEXPLORE"), Qt::CaseInsensitive) == 0;
}

} // namespace

void SelectBrowser(AppState &state, UserInterface &ui)
{
    FailureTrap trap(ui);
    QString path;
    trap.run([&] {
        UserInterface::FileDialogRequest request;
        request.title = state.browserPath.isEmpty()
            ? QStringLiteral("Select Browser")
            : QStringLiteral("Current browser: ") + state.browserPath.toLower();
        // Programs here have no extension: the file dialog shows the files that may be
        // executed for the pattern of program files, "*.exe".
        request.filter = QStringLiteral("Programs|*.exe|All files|*");
        request.filterIndex = 1;
        // Flags 0x1804: no read-only box, the path and the file must exist.
        request.hideReadOnly = true;
        request.pathMustExist = true;
        request.fileMustExist = true;
        // No name filled in: the user chooses. Programs live in a few folders of their
        // own, not where this program runs: open beside the current browser, else beside
        // the desktop's own browser.
        QString near = state.browserPath;
        if (near.isEmpty()) {
            BusyCursor busy(ui);
            near = DesktopDefaultBrowser();
        }
        const QFileInfo folder(QFileInfo(near).absolutePath());
        request.initialDirectory = !near.isEmpty() && folder.isDir()
            ? folder.filePath()
            : QString::fromLatin1(ProgramsFolder);
        path = ui.askOpenFileName(request);
    });
    if (trap.hasPending() || path.isEmpty())
        return;
    if (!IsProgramFile(path)) {
        // Taken, it would only fail later as a browser that cannot be started.
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL Vorrel 95"),
            QStringLiteral("\"%1\" is not a program.\r\n\r\n"
                           "Please select the program file of your browser.")
                .arg(path));
        return;
    }
    state.browserPath = path;
    state.browserName = BaseName(path);
}

void ChooseBrowser(AppState &state, UserInterface &ui)
{
    const QString previous = state.browserPath;
    SelectBrowser(state, ui);
    if (state.browserPath != previous)
        state.browserNoDDE = false;
}

bool DDEOpenURL(AppState &state, UserInterface &ui, BrowserConversation &conversation,
    const QString &url, const QString &serviceName)
{
    struct Step {
        QString topic;
        QString item;
    };
    const Step steps[] = {
        { QStringLiteral("WWW_Activate"), QStringLiteral("0xFFFFFFFF,0") },
        { QStringLiteral("WWW_OpenURL"), url + QStringLiteral(",,0xFFFFFFFF,0x3") },
    };

    ui.setCursor(UserInterface::Cursor::Busy);
    int retries = 0;
    for (const Step &step : steps) {
        for (;;) {
            QString description;
            try {
                conversation.close();
                conversation.open(serviceName, step.topic);
                conversation.request(step.item);
                break;
            } catch (const VorrelError &error) {
                ui.setCursor(UserInterface::Cursor::Default);
                if (error.number() == ErrorNumber::DdeTimeout && retries < MaxTimeoutRetries) {
                    // The browser may be busy starting up: let the windows catch up, ask again.
                    ui.processEvents();
                    ++retries;
                    ui.setCursor(UserInterface::Cursor::Busy);
                    continue;
                }
                if (error.number() == ErrorNumber::DdeNoResponse)
                    return false;
                description = error.description();
            } catch (const std::bad_alloc &) {
                ui.setCursor(UserInterface::Cursor::Default);
                description = ErrorDescription(ErrorNumber::OutOfMemory);
            }
            ShowDdeError(ui, description);
            state.browserNoDDE = true;
            return true;
        }
    }
    ui.setCursor(UserInterface::Cursor::Default);
    return true;
}

void BrowseURL(AppState &state, UserInterface &ui, BrowserConversation &conversation,
    const QString &url, const QString &browserPath)
{
    state.browserName = BaseName(browserPath);
    if (url.isEmpty())
        return;
    if (DDEOpenURL(state, ui, conversation, url, state.browserName))
        return;
    const int error = StartBrowser(browserPath, url);
    if (error == 0)
        return;
    if (error == RefusedArgument) {
        ShowRefusedArgument(ui, QStringLiteral("URL VORREL"));
        return;
    }
    state.browserNoDDE = true;
    if (error == ErrorNumber::InvalidProcedureCall)
        ShowStartError(ui, QStringLiteral("URL VORREL"));
    else
        ReportError(ui, error);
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

bool ShowPageInBrowser(
    AppState &state, UserInterface &ui, BrowserConversation &conversation, const QString &pageText)
{
    // The box may have been edited since the page was written: show what it holds now.
    // With no page file there is nothing to write to (and nothing to show below).
    if (!state.currentPageFile.isEmpty())
        WriteTextFile(ui, state.currentPageFile, TrimBlanks(pageText).toString(), PageEncoding);

    if (state.browserPath.isEmpty()) {
        SelectBrowser(state, ui);
        if (state.browserPath.isEmpty())
            return false;
    }
    if (state.currentPageFile.isEmpty())
        return false;

    state.browserName = BaseName(state.browserPath);
    const QString argument = PageArgument(state.browserName, state.currentPageFile);

    if (state.browserNoDDE) {
        const int error = StartBrowser(state.browserPath, argument);
        if (error == 0)
            return true;
        if (error == RefusedArgument)
            ShowRefusedArgument(ui, QStringLiteral("URL Vorrel"));
        else if (error == ErrorNumber::InvalidProcedureCall)
            ShowStartError(ui, QStringLiteral("URL Vorrel"));
        else
            ReportError(ui, error);
        return false;
    }

    // Over the conversation every browser gets the address form, IEXPLORE too.
    if (!DDEOpenURL(
            state, ui, conversation, PageAddress(state.currentPageFile), state.browserName)) {
        const int error = StartBrowser(state.browserPath, argument);
        if (error == RefusedArgument) {
            ShowRefusedArgument(ui, QStringLiteral("URL VORREL 95"));
            return false;
        }
        if (error == ErrorNumber::InvalidProcedureCall) {
            ShowStartError(ui, QStringLiteral("URL VORREL 95"));
            return false;
        }
        // The page creator closes only once the browser has the page.
        if (error != 0) {
            ReportError(ui, error);
            return false;
        }
    }
    return !state.browserNoDDE;
}

bool WriteTempPage(AppState &state, UserInterface &ui, const QString &pageText)
{
    const QString path = state.dataDirectory + QStringLiteral("~htmltst.htm");
    if (!WriteTextFile(ui, path, pageText, PageEncoding))
        return false;
    state.currentPageFile = path;
    return true;
}

QString PageAddress(const QString &pagePath)
{
    // Bytes as the file system names them; "/" and the characters a path segment may
    // hold literally stay, everything else (blank, "%", "#", "?", non-ASCII ...) is
    // percent-encoded.
    const QString absolute
        = pagePath.startsWith(PathSeparator) ? pagePath : QFileInfo(pagePath).absoluteFilePath();
    const QByteArray encoded
        = QFile::encodeName(absolute).toPercentEncoding(QByteArrayLiteral("/!$&'()*+,;=:@"));
    return QStringLiteral("file://localhost") + QString::fromLatin1(encoded);
}

QString PageArgument(const QString &browserName, const QString &pagePath)
{
    return IsIExplore(browserName) ? pagePath : PageAddress(pagePath);
}
