#pragma once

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

// The running copy's ear on the session bus. The bus is per user and per session, so no
// other user can send it anything. One method per command; the method only queues the
// command and returns, and the program carries it out from its event loop.
class CommandChannel : public QObject {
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

public slots:
    Q_SCRIPTABLE void Paste();

signals:
    void pasteRequested();

private:
    bool m_listening = false;
};

// Hands --paste to the running copy. A copy that is still starting may not have taken
// its name yet: it is asked again for up to `patienceMs`. True when it took the command.
bool SendPasteCommand(int patienceMs = 5000);
