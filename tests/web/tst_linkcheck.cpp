// The link check against a server of the test's own on 127.0.0.1: what each answer makes
// of a link, HEAD falling back to GET, the time limit, and Cancel.

#include "localhttpserver.h"
#include "web/linkcheck.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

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
    // A port nobody listens on: taken from a server that is closed again at once.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    QTest::newRow("refused port") << QStringLiteral("http://127.0.0.1:%1/x").arg(port)
                                  << int(LinkState::Failing) << QString();
}

void TestLinkCheck::verdicts()
{
    QFETCH(QString, address);
    QFETCH(int, state);
    QFETCH(QString, newAddress);
    LinkChecker checker;
    LinkChecker::Limits limits;
    limits.timeoutMs = 700;
    checker.setLimits(limits);
    QSignalSpy checked(&checker, &LinkChecker::checked);
    QSignalSpy finished(&checker, &LinkChecker::finished);
    QCOMPARE(checker.start({ address }), 1);
    QVERIFY(finished.wait(WaitLimitMs));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first().at(0).toString(), address);
    const auto verdict = checked.first().at(1).value<LinkVerdict>();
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

QTEST_GUILESS_MAIN(TestLinkCheck)
#include "tst_linkcheck.moc"
