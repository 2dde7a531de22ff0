#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

// The running copy's ear on the session bus. The bus is per user and per session, so no
// other user can send it anything. One method per command; the method only queues the
// command, and the program carries it out from its event loop. A caller is answered once
// the program has taken the command or turned it down, never before: a paste that arrives
// while the program ends is told so, instead of being taken and then dropped.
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

    // From now on a command gets a bus error and does nothing: the program is ending.
    // Commands queued but not yet taken get the same error.
    void refuse();

    // Answers the caller of paste `id` (from pasteRequested): the program took it (the
    // capture is under way, or the one open came forward), or it is ending.
    void answerPaste(quint64 id, bool taken);

    // Answers the browser's request `id` (from fileRequested) with the outcome to show.
    void answerFile(quint64 id, const QString &outcome);

    // The bus error a command gets while the program is ending.
    static constexpr const char *QuittingError = "org.vorrel.Vorrel95.Error.Quitting";
    // The bus error of a browser request the program does not take.
    static constexpr const char *RefusedError = "org.vorrel.Vorrel95.Error.Refused";

public slots:
    Q_SCRIPTABLE void Paste();
    // A page or link the browser extension sends: the capture dialog opens with it. The
    // answer (filed where, cancelled, or why not) comes once the dialog has closed.
    Q_SCRIPTABLE QString File(
        const QString &url, const QString &title, const QString &selection, const QString &kind);

signals:
    void pasteRequested(quint64 id);
    // The request `id`, checked and cleaned (BrowserRequest); answer with answerFile.
    void fileRequested(quint64 id, const QString &url, const QString &description);

private:
    bool m_listening = false;
    bool m_refusing = false;
    struct Pending {
        quint64 id;
        QDBusMessage call;
    };
    QList<Pending> m_pendingPastes;
    QList<Pending> m_pendingFiles;
    quint64 m_nextId = 1;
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
