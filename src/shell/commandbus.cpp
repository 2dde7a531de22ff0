/*
 * Carries paste and file commands over the session bus. CommandChannel exports Paste and File,
 * turns each bus call into a signal with a fresh id, and holds back the reply until answerPaste or
 * answerFile is called with that id, or until refuse answers every queued call with the quitting
 * error. On the client side, HandPasteToRunningCopy and SendPasteCommand call Paste on that
 * service and sort the reply into the PasteHandOver outcomes.
 */
#include "shell/commandbus.h"

#include "platform/instancelock.h"
#include "shell/browserrequest.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QElapsedTimer>
#include <QThread>
#include <utility>

namespace {

const QString QuittingText
    = QStringLiteral("URL Vorrel 95 is quitting; paste again once it has ended.");

} // namespace

CommandChannel::~CommandChannel()
{
    // Nobody is left to carry out what is still queued: its callers hear that at once
    // instead of waiting for the bus to time out.
    refuse();
    // m_listening is set only after both registrations succeeded, so a channel that never listened
    // unregisters nothing.
    if (!m_listening)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QLatin1String(ObjectPath));
    bus.unregisterService(QLatin1String(ServiceName));
}

bool CommandChannel::listen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(
            QLatin1String(ObjectPath), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(QLatin1String(ServiceName))) {
        // The object is taken back when the name cannot be had, so a failed listen leaves nothing
        // registered.
        bus.unregisterObject(QLatin1String(ObjectPath));
        return false;
    }
    m_listening = true;
    return true;
}

void CommandChannel::refuse()
{
    m_refusing = true;
    // The queues are emptied before any reply goes out, so a later answerPaste or answerFile for
    // one of these ids finds nothing and each call is answered once; m_refusing stays set, so
    // later calls are refused in Paste and File.
    const QList<Pending> pastes = std::exchange(m_pendingPastes, {});
    const QList<Pending> files = std::exchange(m_pendingFiles, {});
    if (pastes.isEmpty() && files.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const Pending &paste : pastes)
        bus.send(paste.call.createErrorReply(QLatin1String(QuittingError), QuittingText));
    for (const Pending &file : files)
        bus.send(file.call.createErrorReply(QLatin1String(QuittingError),
            QStringLiteral("URL Vorrel 95 is quitting; file the page again once it has "
                           "ended.")));
}

void CommandChannel::answerPaste(quint64 id, bool taken)
{
    for (qsizetype i = 0; i < m_pendingPastes.size(); ++i) {
        // An id not in the queue, because refuse already answered it or because the call did not
        // come from the bus, is ignored.
        if (m_pendingPastes.at(i).id != id)
            continue;
        const QDBusMessage call = m_pendingPastes.takeAt(i).call;
        // When taken is false, the caller gets the same quitting error that refuse sends.
        QDBusConnection::sessionBus().send(taken
                ? call.createReply()
                : call.createErrorReply(QLatin1String(QuittingError), QuittingText));
        return;
    }
}

void CommandChannel::answerFile(quint64 id, const QString &outcome)
{
    for (qsizetype i = 0; i < m_pendingFiles.size(); ++i) {
        if (m_pendingFiles.at(i).id != id)
            continue;
        const QDBusMessage call = m_pendingFiles.takeAt(i).call;
        QDBusConnection::sessionBus().send(call.createReply(outcome));
        return;
    }
}

void CommandChannel::Paste()
{
    if (m_refusing) {
        // Nothing may start while the program ends; the caller learns why.
        if (calledFromDBus())
            sendErrorReply(QLatin1String(QuittingError), QuittingText);
        return;
    }
    // An id is drawn even for a call that did not come from the bus; it then has no queued reply,
    // and answerPaste does nothing for it.
    const quint64 id = m_nextId++;
    if (calledFromDBus()) {
        // Answered by answerPaste or refuse, once the program has seen the paste.
        setDelayedReply(true);
        m_pendingPastes.append({ id, message() });
    }
    emit pasteRequested(id);
}

QString CommandChannel::File(
    const QString &url, const QString &title, const QString &selection, const QString &kind)
{
    if (m_refusing) {
        if (calledFromDBus())
            sendErrorReply(QLatin1String(QuittingError),
                QStringLiteral("URL Vorrel 95 is quitting; file the page again once it has "
                               "ended."));
        return {};
    }
    // Whatever sent this, it is checked again here: the bus is open to every program of
    // the session, not only to the browser's host.
    const BrowserRequest request = CheckBrowserRequest(url, title, selection, kind);
    if (!request.error.isEmpty()) {
        if (calledFromDBus())
            sendErrorReply(QLatin1String(RefusedError), request.error);
        return {};
    }
    const quint64 id = m_nextId++;
    if (calledFromDBus()) {
        setDelayedReply(true);
        m_pendingFiles.append({ id, message() });
    }
    emit fileRequested(id, request.url, request.description);
    // With a delayed reply this returned value is not sent; the caller's answer is the outcome
    // later passed to answerFile.
    return {};
}

namespace {

QDBusMessage CallPaste(QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(CommandChannel::ServiceName),
        QLatin1String(CommandChannel::ObjectPath), QLatin1String(CommandChannel::Interface),
        QStringLiteral("Paste"));
    // Blocks for up to 5000 ms waiting for the reply.
    return bus.call(call, QDBus::Block, 5000);
}

bool NobodyHasTheName(const QDBusMessage &reply)
{
    const QDBusError error(reply);
    return error.type() == QDBusError::ServiceUnknown
        || error.name() == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

} // namespace

bool SendPasteCommand(int patienceMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QElapsedTimer waited;
    waited.start();
    // Retries every 100 ms only while no one owns the name; any other error, or a reply, ends the
    // loop at once. A patience of 0 allows a single call, and the last call may run past the
    // patience by up to its own timeout.
    for (;;) {
        const QDBusMessage reply = CallPaste(bus);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        if (!NobodyHasTheName(reply) || waited.elapsed() >= patienceMs)
            return false;
        QThread::msleep(100);
    }
}

PasteHandOver HandPasteToRunningCopy(int patienceMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return PasteHandOver::Unreachable;
    const QDBusMessage reply = CallPaste(bus);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return PasteHandOver::Delivered;
    // The quitting error is tested before the missing-name case, so a copy that is ending is
    // reported as Refused rather than waited for.
    if (reply.errorName() == QLatin1String(CommandChannel::QuittingError))
        return PasteHandOver::Refused;
    if (!NobodyHasTheName(reply))
        return PasteHandOver::Unreachable;
    // Nobody answers: either no copy runs, or one is starting and has its lock but not yet
    // its name.
    if (!InstanceLock::HeldByAnotherProcess())
        return PasteHandOver::NotRunning;
    // A quitting error met while waiting here gives Unreachable, since SendPasteCommand returns
    // true only for a reply.
    return SendPasteCommand(patienceMs) ? PasteHandOver::Delivered : PasteHandOver::Unreachable;
}
