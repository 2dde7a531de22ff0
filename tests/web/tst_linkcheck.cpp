// The link check against a server of the test's own on 127.0.0.1: what each answer makes
// of a link, HEAD falling back to GET, the time limit, Cancel, and a check in which no
// server answers (no network), here and in a network namespace of its own.

#include "localhttpserver.h"
#include "warningcatcher.h"
#include "web/linkcheck.h"

#include <QMetaEnum>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <cstdio>

namespace {

using Response = LocalHttpServer::Response;

Response Status(int status, const QByteArray &location = {})
{
    Response r;
    r.status = status;
    r.headers.append({ QByteArray("Content-Type"), QByteArray("text/html") });
    if (!location.isEmpty())
        r.headers.append({ QByteArray("Location"), location });
    r.body = "<title>x</title>";
    return r;
}

// A port on 127.0.0.1 that nobody listens on: taken from a server closed again at once.
quint16 ClosedPort()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        return 0;
    return closed.serverPort();
}

// What a whole check told: the verdicts by address, and whether it said the network
// could not be reached.
struct CheckOutcome {
    QHash<QString, LinkVerdict> verdicts;
    bool unreachable = false;
    bool finished = false;
    int lastProgress = -1;
};

CheckOutcome RunCheck(const QStringList &addresses, const LinkChecker::Limits &limits = {})
{
    LinkChecker checker;
    checker.setLimits(limits);
    CheckOutcome outcome;
    QObject::connect(
        &checker, &LinkChecker::checked, [&](const QString &address, const LinkVerdict &verdict) {
            outcome.verdicts.insert(address, verdict);
        });
    QObject::connect(&checker, &LinkChecker::unreachable, [&] {
        // Told once, before the end, and never after a verdict.
        QVERIFY(!outcome.unreachable && !outcome.finished);
        outcome.unreachable = true;
    });
    QObject::connect(
        &checker, &LinkChecker::progress, [&](int done, int) { outcome.lastProgress = done; });
    QSignalSpy finished(&checker, &LinkChecker::finished);
    checker.start(addresses);
    outcome.finished = finished.wait(WaitLimitMs) && !finished.first().first().toBool();
    return outcome;
}

// Run in a network namespace of its own, where no host can be reached: checks links by
// name and by address and prints what the check told, one line each.
int OfflineCheck()
{
    ClearProxyVariables();
    LinkChecker::Limits limits;
    limits.timeoutMs = 5000;
    const CheckOutcome outcome = RunCheck(
        { QStringLiteral("http://example.com/"), QStringLiteral("https://www.debian.org/"),
            QStringLiteral("http://127.0.0.1:8080/x"), QStringLiteral("http://192.0.2.1/"),
            QStringLiteral("http://[::1]/") },
        limits);
    for (auto it = outcome.verdicts.cbegin(); it != outcome.verdicts.cend(); ++it)
        std::printf("checked %s %d %s\n", qPrintable(it.key()), int(it.value().state),
            qPrintable(it.value().detail));
    if (outcome.unreachable)
        std::printf("unreachable\n");
    if (outcome.finished)
        std::printf("finished\n");
    return 0;
}

} // namespace

class TestLinkCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void verdicts_data();
    void verdicts();
    void headRefusedThenGet();
    void eachAddressOnce();
    void cancelHalfWay();
    void judgeNetworkErrors_data();
    void judgeNetworkErrors();
    void reasonsInWords();
    void noServerAnswersNothingJudged_data();
    void noServerAnswersNothingJudged();
    void noSuchNameGoneOnlyWhenOthersAnswer();
    void manySilentHostsStopTheCheck();
    void offlineInANetworkNamespace();
    void answersLeaveNoWarning();

private:
    LocalHttpServer m_server;
};

void TestLinkCheck::initTestCase()
{
    ClearProxyVariables();
    QVERIFY(m_server.listen());
    m_server.route("/ok", Status(200));
    m_server.route("/404", Status(404));
    m_server.route("/410", Status(410));
    m_server.route("/301", Status(301, "/new-home"));
    m_server.route("/308", Status(308, "https://elsewhere.example/x,y"));
    m_server.route("/301-nowhere", Status(301));
    m_server.route("/302", Status(302, "/ok"));
    m_server.route("/302-to-404", Status(302, "/404"));
    m_server.route("/loop", Status(302, "/loop"));
    m_server.route("/503", Status(503));
    Response silent;
    silent.silent = true;
    m_server.route("/silent", silent);
}

void TestLinkCheck::verdicts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("newAddress");
    const QString base = m_server.url(QString());
    QTest::newRow("200") << base + "/ok" << int(LinkState::Working) << QString();
    QTest::newRow("404") << base + "/404" << int(LinkState::Gone) << QString();
    QTest::newRow("410") << base + "/410" << int(LinkState::Gone) << QString();
    QTest::newRow("301 with Location")
        << base + "/301" << int(LinkState::Moved) << base + "/new-home";
    QTest::newRow("308 elsewhere") << base + "/308" << int(LinkState::Moved)
                                   << QStringLiteral("https://elsewhere.example/x,y");
    QTest::newRow("301 without Location")
        << base + "/301-nowhere" << int(LinkState::Failing) << QString();
    QTest::newRow("302 followed") << base + "/302" << int(LinkState::Working) << QString();
    QTest::newRow("302 to a 404") << base + "/302-to-404" << int(LinkState::Gone) << QString();
    QTest::newRow("redirect loop") << base + "/loop" << int(LinkState::Failing) << QString();
    QTest::newRow("503") << base + "/503" << int(LinkState::Failing) << QString();
    QTest::newRow("timeout") << base + "/silent" << int(LinkState::Failing) << QString();
    const quint16 port = ClosedPort();
    QVERIFY(port);
    QTest::newRow("refused port") << QStringLiteral("http://127.0.0.1:%1/x").arg(port)
                                  << int(LinkState::Failing) << QString();
}

void TestLinkCheck::verdicts()
{
    QFETCH(QString, address);
    QFETCH(int, state);
    QFETCH(QString, newAddress);
    // Each beside a link that answers: a link without an answer is judged only when the
    // check shows that the network works.
    LinkChecker::Limits limits;
    limits.timeoutMs = 700;
    const QString ok = m_server.url(QStringLiteral("/ok"));
    const CheckOutcome outcome = RunCheck({ address, ok }, limits);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.unreachable);
    QCOMPARE(outcome.verdicts.size(), address == ok ? 1 : 2);
    QVERIFY(outcome.verdicts.contains(address));
    const LinkVerdict verdict = outcome.verdicts.value(address);
    QCOMPARE(int(verdict.state), state);
    QCOMPARE(verdict.newAddress, newAddress);
    QVERIFY(!verdict.detail.isEmpty());
}

void TestLinkCheck::headRefusedThenGet()
{
    Response page = Status(200);
    page.refuseHead = true;
    m_server.route("/no-head", page);
    Response gone = Status(404);
    gone.refuseHead = true;
    m_server.route("/no-head-gone", gone);
    LinkChecker checker;
    QSignalSpy checked(&checker, &LinkChecker::checked);
    QSignalSpy finished(&checker, &LinkChecker::finished);
    m_server.requests.clear();
    checker.start({ m_server.url(QStringLiteral("/no-head")) });
    QVERIFY(finished.wait(WaitLimitMs));
    QCOMPARE(int(checked.first().at(1).value<LinkVerdict>().state), int(LinkState::Working));
    QCOMPARE(m_server.requests.size(), 2);
    QCOMPARE(m_server.requests.at(0).method, QByteArray("HEAD"));
    QCOMPARE(m_server.requests.at(1).method, QByteArray("GET"));
    checker.start({ m_server.url(QStringLiteral("/no-head-gone")) });
    QVERIFY(finished.wait(WaitLimitMs));
    QCOMPARE(int(checked.last().at(1).value<LinkVerdict>().state), int(LinkState::Gone));
}

void TestLinkCheck::eachAddressOnce()
{
    // Only web addresses are asked for, each once however often it is filed.
    LinkChecker checker;
    QSignalSpy checked(&checker, &LinkChecker::checked);
    QSignalSpy finished(&checker, &LinkChecker::finished);
    m_server.requests.clear();
    const QString ok = m_server.url(QStringLiteral("/ok"));
    QCOMPARE(checker.start({ ok, QStringLiteral("ftp://127.0.0.1/x"), ok,
                 QStringLiteral("file:///etc/hostname"), QStringLiteral("not a link") }),
        1);
    QVERIFY(finished.wait(WaitLimitMs));
    QCOMPARE(checked.size(), 1);
    QCOMPARE(m_server.requests.size(), 1);
}

void TestLinkCheck::cancelHalfWay()
{
    // Twenty slow links, two at a time; cancelled once five are done: nothing more is
    // told and nothing more asked.
    Response slow = Status(200);
    slow.delayMs = 100;
    QStringList addresses;
    for (int i = 0; i < 20; ++i) {
        const QByteArray path = "/slow/" + QByteArray::number(i);
        m_server.route(path, slow);
        addresses.append(m_server.url(QString::fromLatin1(path)));
    }
    LinkChecker checker;
    LinkChecker::Limits limits;
    limits.parallel = 2;
    checker.setLimits(limits);
    QSignalSpy checked(&checker, &LinkChecker::checked);
    QSignalSpy finished(&checker, &LinkChecker::finished);
    QSignalSpy progress(&checker, &LinkChecker::progress);
    m_server.requests.clear();
    checker.start(addresses);
    QTRY_VERIFY_WITH_TIMEOUT(checked.size() >= 5, WaitLimitMs);
    checker.cancel();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(!checker.isRunning());
    const qsizetype told = checked.size();
    // Requests already on their way when the check was cancelled still reach the server;
    // after them, nothing more may come.
    QTest::qWait(200);
    const qsizetype asked = m_server.requests.size();
    QVERIFY(told < 20);
    QTest::qWait(500);
    QCOMPARE(checked.size(), told);
    QCOMPARE(m_server.requests.size(), asked);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(progress.last().at(1).toInt(), 20);
}

void TestLinkCheck::judgeNetworkErrors_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("state");
    QTest::newRow("no such host") << int(QNetworkReply::HostNotFoundError) << int(LinkState::Gone);
    QTest::newRow("TLS") << int(QNetworkReply::SslHandshakeFailedError) << int(LinkState::Failing);
    QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << int(LinkState::Failing);
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError)
                             << int(LinkState::Failing);
}

void TestLinkCheck::judgeNetworkErrors()
{
    // Causes a test on loopback cannot bring about without asking a name server.
    QFETCH(int, error);
    QFETCH(int, state);
    QCOMPARE(int(JudgeAnswer(0, QNetworkReply::NetworkError(error), QUrl()).state), state);
}

void TestLinkCheck::reasonsInWords()
{
    // Whatever goes wrong, the reason shown is words, never an error number.
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        if (error == QNetworkReply::NoError)
            continue;
        const QString detail = JudgeAnswer(0, error, QUrl()).detail;
        QVERIFY2(!detail.isEmpty(), errors.key(i));
        QVERIFY2(!detail.contains(QRegularExpression(QStringLiteral("\\d"))),
            qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(errors.key(i)), detail)));
        QVERIFY2(!detail.contains(QLatin1String("error"), Qt::CaseInsensitive),
            qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(errors.key(i)), detail)));
    }
}

// Checks in which no server answers, as when the computer is offline: names that do not
// resolve, connections refused, a server that never answers. Nothing is judged.
void TestLinkCheck::noServerAnswersNothingJudged_data()
{
    QTest::addColumn<QStringList>("addresses");
    const quint16 port = ClosedPort();
    QVERIFY(port);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
    QTest::newRow("names that do not resolve")
        << QStringList{ "http://vorrel-a.invalid/", "https://vorrel-b.invalid/x" };
    QTest::newRow("connections refused")
        << QStringList{ refused, QStringLiteral("http://127.0.0.2:%1/").arg(port) };
    QTest::newRow("names and refusals")
        << QStringList{ "http://vorrel-a.invalid/", refused, "http://vorrel-c.invalid/" };
    QTest::newRow("a server that never answers")
        << QStringList{ m_server.url(QStringLiteral("/silent")), "http://vorrel-d.invalid/" };
}

void TestLinkCheck::noServerAnswersNothingJudged()
{
    QFETCH(QStringList, addresses);
    LinkChecker::Limits limits;
    limits.timeoutMs = 1500;
    const CheckOutcome outcome = RunCheck(addresses, limits);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.unreachable);
    QCOMPARE(outcome.verdicts.size(), 0);
}

void TestLinkCheck::noSuchNameGoneOnlyWhenOthersAnswer()
{
    // The same links beside one that answers: now a name that does not exist is gone, and
    // a refusal is a failing link, each with its reason in words.
    const quint16 port = ClosedPort();
    QVERIFY(port);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(port);
    const QString noName = QStringLiteral("http://vorrel-a.invalid/");
    const QString ok = m_server.url(QStringLiteral("/ok"));
    for (const QStringList &order :
        { QStringList{ noName, refused, ok }, QStringList{ ok, noName, refused } }) {
        const CheckOutcome outcome = RunCheck(order);
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.unreachable);
        QCOMPARE(outcome.verdicts.size(), 3);
        QCOMPARE(int(outcome.verdicts.value(noName).state), int(LinkState::Gone));
        QCOMPARE(outcome.verdicts.value(noName).detail,
            QStringLiteral("No such host: the name does not exist"));
        QCOMPARE(int(outcome.verdicts.value(refused).state), int(LinkState::Failing));
        QCOMPARE(outcome.verdicts.value(refused).detail,
            QStringLiteral("The server refused the connection"));
        QCOMPARE(int(outcome.verdicts.value(ok).state), int(LinkState::Working));
        QCOMPARE(outcome.lastProgress, 3);
    }
}

void TestLinkCheck::manySilentHostsStopTheCheck()
{
    // Forty links on ten hosts, none of which answers: the check stops once four hosts
    // have failed, instead of waiting out every link's time limit.
    const quint16 port = ClosedPort();
    QVERIFY(port);
    QStringList addresses;
    for (int i = 0; i < 40; ++i)
        addresses.append(
            QStringLiteral("http://127.0.0.%1:%2/%3").arg(2 + i % 10).arg(port).arg(i));
    LinkChecker::Limits limits;
    limits.parallel = 1;
    limits.hostsBeforeGivingUp = 4;
    const CheckOutcome outcome = RunCheck(addresses, limits);
    QVERIFY(outcome.finished);
    QVERIFY(outcome.unreachable);
    QCOMPARE(outcome.verdicts.size(), 0);
    QVERIFY2(outcome.lastProgress < 40, qPrintable(QString::number(outcome.lastProgress)));
}

void TestLinkCheck::offlineInANetworkNamespace()
{
    // A computer without a network, as the kernel makes one: a network namespace of our
    // own where even loopback is down. Needs user namespaces.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), { QStringLiteral("-rn"), QStringLiteral("true") });
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        QSKIP("unshare -rn is not allowed here: no network namespace for the test");
    QProcess offline;
    offline.start(QStringLiteral("unshare"),
        { QStringLiteral("-rn"), QCoreApplication::applicationFilePath(),
            QStringLiteral("--offline-check") });
    QVERIFY(offline.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(offline.readAllStandardOutput());
    QCOMPARE(offline.exitCode(), 0);
    QCOMPARE(out, QStringLiteral("unreachable\nfinished\n"));
}

void TestLinkCheck::answersLeaveNoWarning()
{
    // Each reply is given up once: a GET whose answer came with its error at once (a small
    // 404 page), a time limit, a check cancelled half-way. Qt warns on stderr otherwise.
    Response gone = Status(404);
    gone.refuseHead = true;
    m_server.route("/get-gone", gone);
    Response fine = Status(200);
    fine.refuseHead = true;
    m_server.route("/get-ok", fine);
    const QStringList addresses{ m_server.url(QStringLiteral("/get-gone")),
        m_server.url(QStringLiteral("/get-ok")), m_server.url(QStringLiteral("/404")),
        m_server.url(QStringLiteral("/410")), m_server.url(QStringLiteral("/301")),
        m_server.url(QStringLiteral("/silent")), m_server.url(QStringLiteral("/503")) };
    QStringList warnings;
    CheckOutcome outcome;
    {
        WarningCatcher catcher;
        LinkChecker::Limits limits;
        limits.timeoutMs = 500;
        outcome = RunCheck(addresses, limits);
        {
            LinkChecker checker;
            checker.start(addresses);
            QTest::qWait(30);
            checker.cancel();
        }
        QTest::qWait(500);
        warnings = catcher.caught();
    }
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.verdicts.size(), addresses.size());
    QCOMPARE(int(outcome.verdicts.value(addresses.at(0)).state), int(LinkState::Gone));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--offline-check") == 0)
        return OfflineCheck();
    TestLinkCheck test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linkcheck.moc"
