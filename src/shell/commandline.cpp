#include "shell/commandline.h"

#include "platform/instancelock.h"
#include "shell/startup.h"

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

namespace {

const QString PasteOption = QStringLiteral("paste");

void DescribeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "URL Vorrel 95: files web addresses from the clipboard into subject files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(PasteOption,
        QStringLiteral("Paste the clipboard's URL into the running program (starting it "
                       "first when it is not running).")));
}

QString ProgramName(const QStringList &arguments)
{
    // The usage line names the program as the user called it, without its folder.
    const QString called = arguments.isEmpty() ? QString() : arguments.constFirst();
    const QString name = called.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? QStringLiteral("vorrel") : name;
}

QString Usage(QCommandLineParser &parser, const QStringList &arguments)
{
    QString help = parser.helpText();
    // Qt names the program by the path it was started with; the name alone reads better.
    const qsizetype end = help.indexOf(QLatin1Char('\n'));
    const QString usage
        = QStringLiteral("Usage: ") + ProgramName(arguments) + QStringLiteral(" [options]");
    if (help.startsWith(QStringLiteral("Usage: ")) && end > 0)
        help.replace(0, end, usage);
    return help;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    DescribeOptions(parser);
    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.output = ProgramName(arguments) + QStringLiteral(": ") + parser.errorText()
            + QLatin1Char('\n') + Usage(parser, arguments);
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.output = ProgramName(arguments) + QStringLiteral(": Unexpected argument '")
            + parser.positionalArguments().constFirst() + QStringLiteral("'.\n")
            + Usage(parser, arguments);
    } else if (parser.isSet(QStringLiteral("help"))) {
        result.action = CommandLine::Action::Help;
        result.output = Usage(parser, arguments);
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.action = CommandLine::Action::Version;
        result.output = QStringLiteral("URL Vorrel 95 ")
            + VersionText().section(QLatin1Char(' '), 1) + QLatin1Char('\n');
    } else if (parser.isSet(PasteOption)) {
        result.action = CommandLine::Action::Paste;
    }
    return result;
}

bool AsksForHelpOrVersion(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--")
            break;
        if (argument == u"-h" || argument == u"--help" || argument == u"-?"
            || argument == u"--help-all" || argument == u"-v" || argument == u"--version")
            return true;
    }
    return false;
}

QByteArray PlatformToChoose(const QStringList &arguments, const QByteArray &qpaPlatform,
    const QByteArray &waylandDisplay, const QByteArray &display)
{
    if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty() || display.isEmpty())
        return {};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Qt reads "-platform" and "--platform" alike.
        if (argument == u"-platform" || argument == u"--platform")
            return {};
    }
    return QByteArrayLiteral("xcb;wayland");
}

bool OnNativeWayland(const QString &platformName)
{
    return platformName.startsWith(QLatin1String("wayland"));
}

CommandChannel::~CommandChannel()
{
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
        bus.unregisterObject(QLatin1String(ObjectPath));
        return false;
    }
    m_listening = true;
    return true;
}

void CommandChannel::Paste()
{
    if (m_refusing) {
        // Nothing may start while the program ends; the caller learns why.
        if (calledFromDBus())
            sendErrorReply(QLatin1String(QuittingError),
                QStringLiteral("URL Vorrel 95 is quitting; paste again once it has ended."));
        return;
    }
    emit pasteRequested();
}

namespace {

QDBusMessage CallPaste(QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(CommandChannel::ServiceName),
        QLatin1String(CommandChannel::ObjectPath), QLatin1String(CommandChannel::Interface),
        QStringLiteral("Paste"));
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
    if (reply.errorName() == QLatin1String(CommandChannel::QuittingError))
        return PasteHandOver::Refused;
    if (!NobodyHasTheName(reply))
        return PasteHandOver::Unreachable;
    // Nobody answers: either no copy runs, or one is starting and has its lock but not yet
    // its name.
    if (!InstanceLock::HeldByAnotherProcess())
        return PasteHandOver::NotRunning;
    return SendPasteCommand(patienceMs) ? PasteHandOver::Delivered : PasteHandOver::Unreachable;
}
