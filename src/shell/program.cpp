#include "shell/program.h"

#include "common/appstate.h"
#include "find/linkindex.h"
#include "find/linkindexupdate.h"
#include "platform/instancelock.h"
#include "platform/settingsbackend.h"
#include "settings/settings.h"
#include "shell/aboutbox.h"
#include "shell/commandline.h"
#include "shell/mainwindow.h"
#include "subjects/datadirectory.h"
#include "ui/qtuserinterface.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>

#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    // Only async-signal-safe work here: wake the event loop, which closes the window.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[0], &byte, 1);
}

// Logging off, the terminal going away or a polite kill close the main window the way
// its close button does, so that the settings are written.
class TerminationWatcher {
public:
    explicit TerminationWatcher(QWidget *window)
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(SignalPipe[1], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, window, [window] {
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(SignalPipe[1], &byte, 1);
            window->close();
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

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

int RunProgram(QApplication &app, bool paste)
{
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/images/vorrel.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("vorrel"));
    // The program ends when its main window closes, not when the splash or the help
    // window happens to be the last one.
    QApplication::setQuitOnLastWindowClosed(false);

    AppState state;
    state.programDirectory = DefaultProgramDirectory();
    QtUserInterface ui;

    InstanceLock lock;
    switch (lock.tryLock()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldByAnother:
        if (paste && SendPasteCommand())
            return 0; // handed over: the running copy pastes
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
        [&] {
            if (mainWindow)
                mainWindow->pasteFromCommand();
            else
                pastePending = true;
        },
        Qt::QueuedConnection);
    state.linkIndex = std::make_shared<LinkIndex>();

    SettingsBackend store;
    if (paste) {
        // A start made to paste goes straight to the main window and its capture dialog.
        LoadSettings(state, store);
        state.startupDone = true;
    } else {
        AboutBox splash(state, ui, &store);
        splash.exec();
        if (splash.endProgramRequested())
            return 0; // Esc during the splash: nothing is written
    }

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
    TerminationWatcher watcher(&window);
    window.start();
    mainWindow = &window;
    if (pastePending)
        QTimer::singleShot(0, &window, [&window] { window.pasteFromCommand(); });

    // Find Links and the capture dialog's "Already filed" line need every subject file
    // read. Reading them in the background from start-up spares the first of them the
    // wait; each still brings the index up to date when it opens, so a file changed
    // meanwhile is read again.
    UpdateLinkIndex(
        state, &window, [] {}, 0);

    const int code = app.exec();
    mainWindow = nullptr;
    return code;
}
