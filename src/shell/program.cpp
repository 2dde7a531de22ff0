#include "shell/program.h"

#include "common/appstate.h"
#include "common/controls.h"
#include "common/windowhelpers.h"
#include "find/linkindex.h"
#include "find/linkindexupdate.h"
#include "platform/instancelock.h"
#include "platform/settingsbackend.h"
#include "settings/settings.h"
#include "shell/aboutbox.h"
#include "shell/commandline.h"
#include "shell/mainwindow.h"
#include "subjects/collection.h"
#include "subjects/datadirectory.h"
#include "subjects/syncrecords.h"
#include "ui/qtuserinterface.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <csignal>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    // Only async-signal-safe work here: wake the event loop, which does the rest.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

// Logging off, the terminal going away or a polite kill, from the first moment of the
// program on: the signal wakes the event loop, where `arrived` decides what it means.
class TerminationWatcher {
public:
    explicit TerminationWatcher(std::function<void()> arrived)
        : m_arrived(std::move(arrived))
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(SignalPipe[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(SignalPipe[1], &byte, 1);
            m_requested = true;
            m_arrived();
        });
        struct sigaction action = {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : { SIGTERM, SIGHUP, SIGINT })
            ::sigaction(signal, &action, nullptr);
    }
    ~TerminationWatcher()
    {
        for (int signal : { SIGTERM, SIGHUP, SIGINT })
            std::signal(signal, SIG_DFL);
        m_notifier.reset();
        for (int &fd : SignalPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    TerminationWatcher(const TerminationWatcher &) = delete;
    TerminationWatcher &operator=(const TerminationWatcher &) = delete;

    bool requested() const { return m_requested; }

private:
    std::function<void()> m_arrived;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_requested = false;
};

// The windows that hold up the start (the splash, a message, the "already running" box)
// close, each as its Esc would close it.
void CloseStartingWindows()
{
    while (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            return; // it would not close
    }
}

} // namespace

int RunProgram(QApplication &app, bool paste, bool quiet)
{
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/vorrel.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("vorrel"));
    // The program ends when its main window closes, not when the splash or the help
    // window happens to be the last one.
    QApplication::setQuitOnLastWindowClosed(false);
    ApplyProgramStyle();

    AppState state;
    state.programDirectory = DefaultProgramDirectory();
    QtUserInterface ui;

    // Once the bar is up, the signal closes it as its close button does, and the settings
    // are written. Until then the start goes no further: whatever window holds it up
    // closes, nothing more is asked, the bar never shows and nothing is written, as with
    // Esc in the splash.
    MainWindow *startingWindow = nullptr;
    MainWindow *runningWindow = nullptr;
    TerminationWatcher watcher([&] {
        if (runningWindow) {
            runningWindow->close();
            return;
        }
        ui.stopAsking();
        if (startingWindow)
            startingWindow->stopStarting();
        CloseStartingWindows();
    });

    InstanceLock lock;
    switch (lock.tryLock()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldByAnother:
        if (paste && SendPasteCommand())
            return 0; // handed over: the running copy pastes
        if (quiet)
            return 0; // started for the browser, which reaches the running copy itself
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL VORREL"),
            QStringLiteral("URL VORREL 95 is already running"));
        return 0;
    case InstanceLock::Result::Unavailable:
        // Better a program that runs than one refused for want of a lock file.
        qWarning(
            "Cannot make the lock file %s; not checking for another copy", qPrintable(lock.path()));
        break;
    }

    // Paste commands from later starts; one that comes during the splash waits for the
    // main window.
    CommandChannel commands;
    if (!commands.listen())
        qWarning("Cannot take the name %s on the session bus; vorrel --paste will not reach "
                 "this copy",
            CommandChannel::ServiceName);
    MainWindow *mainWindow = nullptr;
    bool pastePending = paste;
    QObject::connect(
        &commands, &CommandChannel::pasteRequested, &app,
        [&](quint64 id) {
            if (mainWindow) {
                mainWindow->pasteFromCommand(
                    [&commands, id](bool taken) { commands.answerPaste(id, taken); });
            } else {
                // Taken: the main window pastes once it is up.
                pastePending = true;
                commands.answerPaste(id, true);
            }
        },
        Qt::QueuedConnection);
    // Pages from the browser wait for the main window, as a paste does.
    QList<std::function<void()>> browserPending;
    QObject::connect(
        &commands, &CommandChannel::fileRequested, &app,
        [&](quint64 id, const QString &url, const QString &description) {
            auto file = [&mainWindow, &commands, id, url, description] {
                mainWindow->fileFromBrowser(url, description,
                    [&commands, id](const QString &outcome) { commands.answerFile(id, outcome); });
            };
            if (mainWindow)
                file();
            else
                browserPending.append(file);
        },
        Qt::QueuedConnection);
    state.linkIndex = std::make_shared<LinkIndex>();

    SettingsBackend store;
    if (paste || quiet) {
        // A start made to paste goes straight to the main window and its capture dialog.
        LoadSettings(state, store);
        state.startupDone = true;
    } else {
        AboutBox splash(state, ui, &store);
        splash.exec();
        if (splash.endProgramRequested() || watcher.requested())
            return 0; // Esc during the splash: nothing is written
    }
    if (watcher.requested())
        return 0;

    MainWindow window(state, ui, store);
    // Once the program ends, a paste asked for on the bus gets an error and does nothing.
    QObject::connect(&window, &MainWindow::shutDown, &commands, &CommandChannel::refuse);
    QObject::connect(
        &window, &MainWindow::shutDown, &app, &QCoreApplication::quit, Qt::QueuedConnection);
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager &) { window.close(); }, Qt::DirectConnection);
#endif
    startingWindow = &window;
    window.start(pastePending);
    if (watcher.requested())
        return 0; // ended while starting: nothing was shown, nothing is written
    runningWindow = &window;
    mainWindow = &window;
    if (pastePending)
        QTimer::singleShot(0, &window, [&window] { window.pasteFromCommand(); });
    for (const std::function<void()> &file : std::as_const(browserPending))
        QTimer::singleShot(0, &window, file);
    browserPending.clear();

    // Find Links and the capture dialog's "Already filed" line need every subject file
    // read. Reading them in the background from start-up spares the first of them the
    // wait; each still brings the index up to date when it opens, so a file changed
    // meanwhile is read again.
    UpdateLinkIndex(
        state, &window, [] {}, 0);

    // Other programs change the data directory too: the open windows follow them.
    SubjectCollection collection(state, ui);
    collection.setStateDirectory(DefaultStateDirectory());
    state.collection = &collection;
    QTimer::singleShot(0, &collection, &SubjectCollection::watchDataDirectory);

    const int code = app.exec();
    state.collection = nullptr;
    mainWindow = nullptr;
    runningWindow = nullptr;
    return code;
}
