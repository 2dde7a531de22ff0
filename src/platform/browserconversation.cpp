#include "platform/browserconversation.h"

#include "platform/errors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int MaxBusNameLength = 255;

// How long past the bus's own time-out the wait for an answer may last.
constexpr int AnswerGraceMs = 500;

// A browser's error text ends up in a message box: a few hundred characters say what went
// wrong. Megabytes held the window for a minute and made the box taller than any screen.
constexpr qsizetype MaxDescriptionLength = 300;

bool IsNameCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The browser's text as the user is shown it: on one line (control characters and line
// breaks become blanks), cut after MaxDescriptionLength characters with "...".
QString ShownDescription(const QString &text)
{
    QString shown;
    shown.reserve(qMin(text.size(), MaxDescriptionLength) + 3);
    for (const QChar c : text) {
        if (shown.size() >= MaxDescriptionLength) {
            if (shown.back().isHighSurrogate())
                shown.chop(1);
            return shown + QStringLiteral("...");
        }
        const bool breaks = c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
        shown += breaks ? QLatin1Char(' ') : c;
    }
    return shown;
}

// The outcome of a failed call, as the conversation's callers tell them apart.
VorrelError ConversationError(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    const auto is = [&name](const char *errorName) { return name == QLatin1String(errorName); };
    if (is("org.freedesktop.DBus.Error.ServiceUnknown")
        || is("org.freedesktop.DBus.Error.NameHasNoOwner")
        // The bus went away: nobody is there to answer.
        || is("org.freedesktop.DBus.Error.Disconnected"))
        return VorrelError(ErrorNumber::DdeNoResponse);
    if (is("org.freedesktop.DBus.Error.NoReply") || is("org.freedesktop.DBus.Error.Timeout")
        || is("org.freedesktop.DBus.Error.TimedOut"))
        return VorrelError(ErrorNumber::DdeTimeout);
    QString text = ShownDescription(reply.errorMessage());
    if (text.isEmpty())
        text = ShownDescription(name);
    if (text.isEmpty())
        text = ErrorDescription(BrowserConversation::RequestFailed);
    return VorrelError(BrowserConversation::RequestFailed, text);
}

} // namespace

BrowserConversation::BrowserConversation(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

BrowserConversation::~BrowserConversation() = default;

void BrowserConversation::close()
{
    m_busName.clear();
    m_topic.clear();
}

void BrowserConversation::open(const QString &serviceName, const QString &topic)
{
    close();
    // Without a session bus no browser can be listening.
    if (!QDBusConnection::sessionBus().isConnected())
        throw VorrelError(ErrorNumber::DdeNoResponse);
    const QString name = BusName(serviceName);
    // A name libdbus would reject cannot be owned by anybody either.
    if (!IsValidBusName(name))
        throw VorrelError(ErrorNumber::DdeNoResponse);
    m_busName = name;
    m_topic = topic;
}

QString BrowserConversation::request(const QString &item)
{
    if (!isOpen())
        throw VorrelError(ErrorNumber::DdeNoResponse);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw VorrelError(ErrorNumber::DdeNoResponse);
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_busName, QLatin1String(ObjectPath), QLatin1String(Interface), QLatin1String(Method));
    // Only a browser that is running counts; the bus must not start anything for us.
    call.setAutoStartService(false);
    call << m_topic << item;
    // Windows keep painting and timers keep running during the wait. The wait has a clock
    // of its own: the bus's time-out alone once left a call unanswered for minutes.
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, m_timeoutMs));
    if (!watcher.isFinished()) {
        QEventLoop wait;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
        QTimer::singleShot(m_timeoutMs + AnswerGraceMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    const QDBusMessage reply = watcher.isFinished() ? watcher.reply() : QDBusMessage();
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QList<QVariant> arguments = reply.arguments();
        return arguments.isEmpty() ? QString() : arguments.constFirst().toString();
    }
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw ConversationError(reply);
    throw VorrelError(RequestFailed, ErrorDescription(RequestFailed));
}

QString BrowserConversation::BusName(const QString &serviceName)
{
    QString element;
    element.reserve(serviceName.size() + 1);
    for (const QChar c : serviceName)
        element.append(IsNameCharacter(c) ? c : QLatin1Char('_'));
    if (element.isEmpty() || IsDigit(element.at(0)))
        element.prepend(QLatin1Char('_'));
    QString name = QLatin1String(BusNamePrefix) + element;
    name.truncate(MaxBusNameLength);
    return name;
}

bool BrowserConversation::IsValidBusName(const QString &name)
{
    // The D-Bus rules for well-known names: at most 255
    // characters, two or more elements separated by ".", each non-empty, of
    // A-Z a-z 0-9 _ -, not starting with a digit.
    if (name.isEmpty() || name.size() > MaxBusNameLength)
        return false;
    const QStringList elements = name.split(QLatin1Char('.'));
    if (elements.size() < 2)
        return false;
    for (const QString &element : elements) {
        if (element.isEmpty() || IsDigit(element.at(0)))
            return false;
        for (const QChar c : element) {
            if (!IsNameCharacter(c) && c != QLatin1Char('-'))
                return false;
        }
    }
    return true;
}
