// The conversation with the browser on the session bus: the bus name formed from the
// browser name, and the three outcomes told apart.

#include "platform/browserconversation.h"
#include "platform/errors.h"
#include "testbrowsersupport.h"

#include <QElapsedTimer>
#include <QTest>

// Checks BusName and IsValidBusName row by row, then runs live conversations against a TestBrowser
// whose script line decides whether the request is answered, refused, left unanswered or cut off
// by the browser quitting.
class TestBrowserConversation : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a browser name with the bus name BusName must form from it: letter case is
    // kept, each character that is not an ASCII letter or digit becomes one "_", a leading digit
    // gets a "_" in front, and an empty name becomes "_".
    void busName_data();
    void busName();
    void isValidBusName_data();
    void isValidBusName();

    void outcome_data();
    void outcome();
    void nobodyAnswersAtOnce();
    void requestWithoutOpen();
};

void TestBrowserConversation::busName_data()
{
    QTest::addColumn<QString>("browserName");
    QTest::addColumn<QString>("busName");

    QTest::newRow("plain") << "chromium"
                           << "org.vorrel.DDE.chromium";
    QTest::newRow("case kept") << "IEXPLORE"
                               << "org.vorrel.DDE.IEXPLORE";
    QTest::newRow("dash") << "firefox-esr"
                          << "org.vorrel.DDE.firefox_esr";
    QTest::newRow("blank, dot, plus") << "my web.browser+"
                                      << "org.vorrel.DDE.my_web_browser_";
    QTest::newRow("leading digit") << "4chan"
                                   << "org.vorrel.DDE._4chan";
    QTest::newRow("empty") << ""
                           << "org.vorrel.DDE._";
    QTest::newRow("non-ASCII letters")
        << QStringLiteral("br\u00f8wser\u4e2d") << "org.vorrel.DDE.br_wser_";
    // U+1F600 is two UTF-16 units in a QString, so it turns into two underscores, not one.
    QTest::newRow("outside the basic plane: one _ per UTF-16 unit")
        << QStringLiteral("a\U0001F600") << "org.vorrel.DDE.a__";
    // The prefix "org.vorrel.DDE." is 15 characters, so 300 x's are cut to 240, which makes the
    // whole name 255 characters, the longest the validity check accepts.
    QTest::newRow("cut to 255 characters")
        << QString(300, QLatin1Char('x')) << "org.vorrel.DDE." + QString(240, QLatin1Char('x'));
}

// Every formed name must also pass IsValidBusName, so no browser name, however odd, yields a name
// the bus would refuse.
void TestBrowserConversation::busName()
{
    QFETCH(QString, browserName);
    QFETCH(QString, busName);
    const QString formed = BrowserConversation::BusName(browserName);
    QCOMPARE(formed, busName);
    QVERIFY(BrowserConversation::IsValidBusName(formed));
}

// The rows mark out what the bus accepts: at least two dot-separated elements, none empty or
// starting with a digit, only ASCII letters, digits, "_" and "-", and at most 255 characters;
// unique names beginning with ":" are refused.
void TestBrowserConversation::isValidBusName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ours") << "org.vorrel.DDE.x" << true;
    QTest::newRow("dash allowed by the bus") << "org.vorrel.DDE.x-y" << true;
    // "a." plus 253 b's is exactly 255 characters, the longest accepted; the next row adds one b
    // to reach 256 and must fail.
    QTest::newRow("255 characters") << "a." + QString(253, QLatin1Char('b')) << true;
    QTest::newRow("256 characters") << "a." + QString(254, QLatin1Char('b')) << false;
    QTest::newRow("one element") << "vorrel" << false;
    QTest::newRow("empty element") << "org..vorrel" << false;
    QTest::newRow("trailing dot") << "org.vorrel." << false;
    QTest::newRow("element starting with a digit") << "org.1vorrel" << false;
    QTest::newRow("blank") << "org.vor rel" << false;
    QTest::newRow("unique name") << ":1.42" << false;
    QTest::newRow("non-ASCII") << QStringLiteral("org.v\u00f6rrel") << false;
    QTest::newRow("empty") << "" << false;
}

void TestBrowserConversation::isValidBusName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(BrowserConversation::IsValidBusName(name), valid);
}

// "action" is the one script line handed to the TestBrowser; "error" is the VorrelError number
// expected, 0 meaning the request returned an answer; for "refuse" the rest of the line comes back
// as the error's description.
void TestBrowserConversation::outcome_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("error"); // 0: answered
    QTest::addColumn<QString>("description");

    QTest::newRow("answered") << "answer" << 0 << QString();
    QTest::newRow("refused") << "refuse The page is not allowed"
                             << int(BrowserConversation::RequestFailed)
                             << "The page is not allowed";
    QTest::newRow("silent") << "silent" << ErrorNumber::DdeTimeout
                            << "Timeout while waiting for DDE response";
    QTest::newRow("quits without answering")
        << "exit" << ErrorNumber::DdeTimeout << "Timeout while waiting for DDE response";
}

void TestBrowserConversation::outcome()
{
    QFETCH(QString, action);
    QFETCH(int, error);
    QFETCH(QString, description);

    TestBrowser browser;
    browser.setScript({ action });
    QVERIFY(browser.startRunning(browser.install(QStringLiteral("web-browser.exe"))));
    // Only the rows that end in a time-out get a 300 ms wait, so the silent and quitting browsers
    // fail quickly while answering browsers have 10 s to reply.
    BrowserConversation conversation(error == ErrorNumber::DdeTimeout ? 300 : 10000);

    // The program is installed as "web-browser.exe" but the conversation is opened with the bare
    // name; the dash becomes "_" in the bus name checked next.
    conversation.open(QStringLiteral("web-browser"), QStringLiteral("WWW_OpenURL"));
    QCOMPARE(conversation.busName(), QStringLiteral("org.vorrel.DDE.web_browser"));
    int caught = 0;
    QString text;
    QString answer;
    // request either returns the answer or throws; when nothing is thrown, caught stays 0, which
    // is the value the "answered" row expects.
    try {
        answer = conversation.request(QStringLiteral("http://x/,,0xFFFFFFFF,0x3"));
    } catch (const VorrelError &e) {
        caught = e.number();
        text = e.description();
    }
    QCOMPARE(caught, error);
    QCOMPARE(text, description);
    if (error == 0)
        QCOMPARE(answer, QStringLiteral("1"));
    // Whatever the outcome, the browser must have received exactly one request, with the topic and
    // the item passed through unchanged.
    const QList<TestBrowser::Record> requests = browser.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.constFirst().topic, QStringLiteral("WWW_OpenURL"));
    QCOMPARE(requests.constFirst().item, QStringLiteral("http://x/,,0xFFFFFFFF,0x3"));
}

void TestBrowserConversation::nobodyAnswersAtOnce()
{
    // Nobody owns the name: the answer comes from the bus, without waiting out the
    // (here very long) time-out.
    BrowserConversation conversation(60000);
    // With a 60 s time-out, failing in under 30 s shows the error came from the bus refusing an
    // unowned name, not from waiting.
    QElapsedTimer clock;
    clock.start();
    int caught = 0;
    try {
        // open and request sit in one try block, so a throw from either counts as the expected
        // DdeNoResponse.
        conversation.open(QStringLiteral("notrunning"), QStringLiteral("WWW_Activate"));
        conversation.request(QStringLiteral("0xFFFFFFFF,0"));
    } catch (const VorrelError &e) {
        caught = e.number();
    }
    QCOMPARE(caught, ErrorNumber::DdeNoResponse);
    QVERIFY2(clock.elapsed() < 30000, "waited for the time-out");
}

// After close the conversation is no longer open, and a request must throw a VorrelError instead
// of going out.
void TestBrowserConversation::requestWithoutOpen()
{
    BrowserConversation conversation(1000);
    conversation.open(QStringLiteral("x"), QStringLiteral("WWW_Activate"));
    conversation.close();
    QVERIFY(!conversation.isOpen());
    QVERIFY_THROWS_EXCEPTION(VorrelError, conversation.request(QStringLiteral("0xFFFFFFFF,0")));
}

// Builds main around a QCoreApplication only, since no test here shows a window.
QTEST_GUILESS_MAIN(TestBrowserConversation)
#include "tst_browserconversation.moc"
