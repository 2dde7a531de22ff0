/*
 * Runs the test browser helper for one test inside a private temporary folder. The constructor
 * points the helper at a log file and a script file in that folder through environment variables,
 * which every process started later inherits. install places symbolic links to the helper under
 * the names a test needs, setScript writes the actions it takes, and records parses the JSON lines
 * it appends to the log. The waits poll that log with QTest::qWaitFor, so each check rereads the
 * whole file. stopAll, which the destructor calls, ends every logged process that has no exit
 * record and any owner of a name under the bus prefix, then waits until those names are free.
 */
#include "testbrowsersupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <csignal>
#include <sys/types.h>

TestBrowser::TestBrowser()
{
    m_logPath = m_dir.filePath(QStringLiteral("browser.log"));
    m_scriptPath = m_dir.filePath(QStringLiteral("browser.script"));
    // The helper finds its log and script only through these variables, so they are set before any
    // install or start. A second TestBrowser would replace the first one's values.
    qputenv("TESTBROWSER_LOG", QFile::encodeName(m_logPath));
    qputenv("TESTBROWSER_SCRIPT", QFile::encodeName(m_scriptPath));
    qputenv("TESTBROWSER_LIFETIME_MS", "60000");
}

TestBrowser::~TestBrowser()
{
    // stopAll is false only when a name under the prefix is still registered after WaitLimitMs;
    // the destructor only warns and goes on.
    if (!stopAll())
        qWarning("test browser: a browser name is still owned after the test");
    qunsetenv("TESTBROWSER_LOG");
    qunsetenv("TESTBROWSER_SCRIPT");
}

QString TestBrowser::install(const QString &fileName, const QString &folder)
{
    // mkpath also creates nested folders such as "My Programs/Web Browser", and it succeeds when
    // they already exist.
    QDir(m_dir.path()).mkpath(folder);
    const QString path = m_dir.filePath(folder + QLatin1Char('/') + fileName);
    // The link keeps the file name the test chose, and the start record's first argument is this
    // path. QFile::link does not replace a file that is already at the path.
    QFile::link(QStringLiteral(TESTBROWSER_PATH), path);
    return path;
}

QString TestBrowser::installNotExecutable(const QString &fileName)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    const QString path = m_dir.filePath(QStringLiteral("bin/") + fileName);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not a program\n");
    file.close();
    // Permissions are set after closing, so the file keeps its content but has no execute bit:
    // starting it fails while the file exists.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void TestBrowser::setScript(const QStringList &actions)
{
    QFile script(m_scriptPath);
    // Truncate drops any earlier script. Each action goes on a line of its own, with a final
    // newline: { "answer", "silent" } becomes "answer\nsilent\n". If the file cannot be opened,
    // nothing is written.
    if (script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        script.write(actions.join(QLatin1Char('\n')).toUtf8() + '\n');
}

QList<TestBrowser::Record> TestBrowser::records() const
{
    QList<Record> result;
    QFile log(m_logPath);
    // No instance has logged yet, so the result is an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return result;
    // Splitting on '\n' leaves an empty piece after the last newline, and a line still being
    // written is not complete JSON. Both parse to an empty object and are skipped below.
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        Record r;
        r.event = o.value(QLatin1String("event")).toString();
        // A record without a pid reads as 0. stopAll ignores 0.
        r.pid = o.value(QLatin1String("pid")).toInteger();
        // Only start records carry arguments; for the other events the list stays empty.
        for (const QJsonValue &v : o.value(QLatin1String("arguments")).toArray())
            r.arguments.append(v.toString());
        r.busName = o.value(QLatin1String("busName")).toString();
        r.topic = o.value(QLatin1String("topic")).toString();
        r.item = o.value(QLatin1String("item")).toString();
        r.action = o.value(QLatin1String("action")).toString();
        result.append(r);
    }
    return result;
}

QList<TestBrowser::Record> TestBrowser::records(const QString &event) const
{
    QList<Record> result;
    for (const Record &r : records()) {
        if (r.event == event)
            result.append(r);
    }
    return result;
}

bool TestBrowser::waitForStarts(int count, int timeoutMs) const
{
    // qWaitFor processes events and rechecks the condition until it holds or timeoutMs runs out.
    // It returns false on time-out.
    return QTest::qWaitFor([&] { return starts().size() >= count; }, timeoutMs);
}

bool TestBrowser::waitForInstances(int count, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            // An instance counts once it has reached any of the three outcomes. One that found its
            // name taken, or found no bus, counts as well.
            return records(QStringLiteral("ready")).size()
                + records(QStringLiteral("nameTaken")).size()
                + records(QStringLiteral("nobus")).size()
                >= count;
        },
        timeoutMs);
}

bool TestBrowser::startRunning(const QString &path)
{
    // The count is taken before the start. This way a ready record from an earlier instance is not
    // taken for this one's.
    const qsizetype before = records(QStringLiteral("ready")).size();
    // The process is detached. Its pid becomes known only through the log or the bus.
    if (!QProcess::startDetached(path, {}))
        return false;
    return QTest::qWaitFor(
        [&] { return records(QStringLiteral("ready")).size() > before; }, WaitLimitMs);
}

bool TestBrowser::stopAll()
{
    QSet<qint64> ended;
    for (const Record &r : records(QStringLiteral("exit")))
        ended.insert(r.pid);
    QSet<qint64> pids;
    for (const Record &r : records(QStringLiteral("start"))) {
        // A pid of 0 is left out: kill(0, …) would signal the whole process group.
        if (!ended.contains(r.pid) && r.pid > 0)
            pids.insert(r.pid);
    }
    // On the test's private bus only test browsers own these names; one the log does not
    // know of yet is ended too.
    const QString prefix = QStringLiteral("org.vorrel.DDE.");
    // Without a session bus, browserNames stays empty, so the final wait succeeds at once.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().isConnected()
        ? QDBusConnection::sessionBus().interface()
        : nullptr;
    const auto browserNames = [&] {
        QStringList names;
        if (bus) {
            for (const QString &name : bus->registeredServiceNames().value()) {
                if (name.startsWith(prefix))
                    names.append(name);
            }
        }
        return names;
    };
    for (const QString &name : browserNames()) {
        const uint pid = bus->servicePid(name).value();
        // The check against 0 keeps kill away from the process group here too.
        if (pid > 0)
            pids.insert(pid);
    }
    // The set sends one SIGTERM to a process that is both logged and owns a name. Errors from
    // kill, such as for a process that has already left, are ignored.
    for (const qint64 pid : std::as_const(pids))
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The next test may start a browser of the same name.
    return QTest::qWaitFor([&] { return browserNames().isEmpty(); }, WaitLimitMs);
}
