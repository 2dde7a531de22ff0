#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

// The program's command line: no argument starts it as always; --paste asks the running
// copy (or a new one, once it has started) to paste; --help and --version answer and end.
struct CommandLine {
    enum class Action { Start, Paste, Help, Version, Error };
    Action action = Action::Start;
    // What to print for Help, Version and Error (the error line, then the usage).
    QString output;
};

// Takes the arguments as the program got them, the program's own name first.
CommandLine ParseCommandLine(const QStringList &arguments);

// Whether the arguments ask only for help or the version, which need no display.
bool AsksForHelpOrVersion(const QStringList &arguments);

// The window system to run on, when the program chooses it: "xcb" (X11, through XWayland)
// when the session offers both a Wayland and an X display and the user chose none, with
// Wayland itself as the fallback should the X display not answer. Empty when the user's
// own choice (QT_QPA_PLATFORM, -platform) stands or there is nothing to choose. A Wayland
// compositor neither lets a window place itself nor keeps it on top; an X display does.
QByteArray PlatformToChoose(const QStringList &arguments, const QByteArray &qpaPlatform,
    const QByteArray &waylandDisplay, const QByteArray &display);

// Whether the program runs natively on Wayland, where the compositor places its windows.
bool OnNativeWayland(const QString &platformName);

// The running copy's ear on the session bus. The bus is per user and per session, so no
// other user can send it anything. One method per command; the method only queues the
// command and returns, and the program carries it out from its event loop.
class CommandChannel : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vorrel.Vorrel95")
public:
    static constexpr const char *ServiceName = "org.vorrel.Vorrel95";
    static constexpr const char *ObjectPath = "/";
    static constexpr const char *Interface = "org.vorrel.Vorrel95";

    using QObject::QObject;
    ~CommandChannel() override;

    // Takes the program's name on the session bus. False when there is no bus or the
    // name is taken; the program then runs without the channel.
    bool listen();

    // From now on a Paste gets a bus error and does nothing: the program is ending.
    void refuse() { m_refusing = true; }

    // The bus error a Paste gets while the program is ending.
    static constexpr const char *QuittingError = "org.vorrel.Vorrel95.Error.Quitting";

public slots:
    Q_SCRIPTABLE void Paste();

signals:
    void pasteRequested();

private:
    bool m_listening = false;
    bool m_refusing = false;
};

// Hands --paste to the running copy. A copy that is still starting may not have taken
// its name yet: it is asked again for up to `patienceMs`. True when it took the command.
bool SendPasteCommand(int patienceMs = 5000);

// What became of "vorrel --paste" handed to a running copy, without the window system.
enum class PasteHandOver {
    Delivered, // the running copy took it
    Refused, // the running copy is ending and said so
    NotRunning, // no copy runs (any more): this one must start and paste
    Unreachable, // no session bus, or a copy holds the lock but does not answer
};

// One call on the session bus when a copy runs; a copy that is still starting (it holds
// the lock, its name is not yet there) is asked again for up to `patienceMs`. Only worth
// calling while another process holds the lock (InstanceLock::HeldByAnotherProcess).
PasteHandOver HandPasteToRunningCopy(int patienceMs = 5000);
