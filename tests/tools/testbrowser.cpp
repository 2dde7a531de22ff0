// A stand-in for a web browser in the browser tests. It does what the program expects of
// a browser and tells the test everything it saw:
//
// - it records its own command line and process id when it starts;
// - it owns the bus name "org.vorrel.DDE." + its program name (the file name it was
//   started under, without folder and extension), so a copy or a link named
//   IEXPLORE.EXE answers as IEXPLORE;
// - it answers the method org.vorrel.DDE.Request(topic, item) at "/" the way its script
//   tells it, and records every request.
//
// Environment:
//   TESTBROWSER_LOG     file the records are appended to, one JSON object a line
//   TESTBROWSER_SCRIPT  file read at every request: line n (from 0) is the action for the
//                       n-th request this process receives, the last line for every later
//                       one; missing or empty means "answer". Actions:
//                         answer          reply with a short text
//                         silent          never reply (the caller times out)
//                         refuse <text>   reply with a D-Bus error whose message is <text>
//                                         ("\\n" in it stands for a line break)
//                         exit            quit without replying
//   TESTBROWSER_LIFETIME_MS  the process ends after this long (default 60000), so a test
//                       that dies early leaves nothing running for long.
//
// The start record also holds the window-system variables it was given ("environment":
// QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY; absent ones left out).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <unistd.h>

namespace {

QString g_logPath;

void Record(QJsonObject record)
{
    if (g_logPath.isEmpty())
        return;
    record.insert(QStringLiteral("pid"), static_cast<qint64>(::getpid()));
    QFile log(g_logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // One write per record, so records of several browsers do not interleave.
    log.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
}

// Deliberately written apart from the program's own rule, so that the tests compare two
// readings of the same rule.
QString OwnBusName(const QString &argv0)
{
    QString name = argv0.mid(argv0.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '_';
        if (!keep)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || (name.at(0) >= QLatin1Char('0') && name.at(0) <= QLatin1Char('9')))
        name.prepend(QLatin1Char('_'));
    return (QStringLiteral("org.vorrel.DDE.") + name).left(255);
}

QString ActionFor(int requestNumber)
{
    QFile script(qEnvironmentVariable("TESTBROWSER_SCRIPT"));
    if (script.fileName().isEmpty() || !script.open(QIODevice::ReadOnly))
        return QStringLiteral("answer");
    const QStringList lines
        = QString::fromUtf8(script.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("answer");
    return lines.at(qMin<qsizetype>(requestNumber, lines.size() - 1)).trimmed();
}

class Browser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vorrel.DDE")
public:
    using QObject::QObject;

public slots:
    QString Request(const QString &topic, const QString &item, const QDBusMessage &message)
    {
        const QString action = ActionFor(m_requests++);
        Record({ { QStringLiteral("event"), QStringLiteral("request") },
            { QStringLiteral("topic"), topic }, { QStringLiteral("item"), item },
            { QStringLiteral("action"), action } });
        if (action == QLatin1String("silent")) {
            message.setDelayedReply(true);
            return {};
        }
        if (action.startsWith(QLatin1String("refuse"))) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                message.createErrorReply(QStringLiteral("org.vorrel.DDE.Error.Refused"),
                    action.mid(int(sizeof("refuse")))
                        .trimmed()
                        .replace(QStringLiteral("\\n"), QStringLiteral("\n"))));
            return {};
        }
        if (action == QLatin1String("exit")) {
            message.setDelayedReply(true);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return {};
        }
        return QStringLiteral("1");
    }

private:
    int m_requests = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QJsonArray arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    g_logPath = qEnvironmentVariable("TESTBROWSER_LOG");

    QCoreApplication app(argc, argv);
    QJsonObject environment;
    for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" }) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QLatin1String(name), qEnvironmentVariable(name));
    }
    Record({ { QStringLiteral("event"), QStringLiteral("start") },
        { QStringLiteral("arguments"), arguments },
        { QStringLiteral("environment"), environment } });

    bool ok = false;
    int lifetime = qEnvironmentVariableIntValue("TESTBROWSER_LIFETIME_MS", &ok);
    QTimer::singleShot(ok ? lifetime : 60000, &app, &QCoreApplication::quit);

    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString busName = OwnBusName(QString::fromLocal8Bit(argv[0]));
    if (!bus.isConnected()) {
        Record({ { QStringLiteral("event"), QStringLiteral("nobus") } });
        Record({ { QStringLiteral("event"), QStringLiteral("exit") } });
        return 0;
    }
    Browser browser;
    if (!bus.registerObject(QStringLiteral("/"), &browser, QDBusConnection::ExportAllSlots)
        || !bus.registerService(busName)) {
        // Another instance has the name: like a real browser, this one just ends.
        Record({ { QStringLiteral("event"), QStringLiteral("nameTaken") },
            { QStringLiteral("busName"), busName } });
        Record({ { QStringLiteral("event"), QStringLiteral("exit") } });
        return 0;
    }
    Record({ { QStringLiteral("event"), QStringLiteral("ready") },
        { QStringLiteral("busName"), busName } });
    const int result = app.exec();
    Record({ { QStringLiteral("event"), QStringLiteral("exit") } });
    return result;
}

#include "testbrowser.moc"
