// While the conversation waits for a slow browser, the windows repaint and timers run.

#include "platform/browserconversation.h"
#include "platform/errors.h"
#include "testbrowsersupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// A widget that only counts its paint events, so the test can tell whether the event loop ran
// while a request was waiting.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class TestBrowserWait : public QObject {
    Q_OBJECT

private slots:
    void windowsStayAliveWhileWaiting();
};

void TestBrowserWait::windowsStayAliveWhileWaiting()
{
    // The browser's script says "silent", so the request below waits out its full 1000 ms
    // time-out.
    TestBrowser browser;
    browser.setScript({ QStringLiteral("silent") });
    QVERIFY(browser.startRunning(browser.install(QStringLiteral("slowbrowser"))));

    PaintCounter window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));

    // Every 20 ms the timer counts a tick and asks for a repaint; over a 1000 ms wait that allows
    // about 50 ticks, and the checks need only 5 of each.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, &window, [&] {
        ++ticks;
        window.update();
    });
    timer.start();
    // Waits for the first paint so the counter is known to work before the baseline is taken.
    QTRY_VERIFY(window.paints > 0);

    BrowserConversation conversation(1000);
    conversation.open(QStringLiteral("slowbrowser"), QStringLiteral("WWW_Activate"));
    // Counts reset just before the request, so only ticks and paints during the wait are measured.
    ticks = 0;
    const int paintsBefore = window.paints;
    int caught = 0;
    try {
        conversation.request(QStringLiteral("0xFFFFFFFF,0"));
    } catch (const VorrelError &e) {
        caught = e.number();
    }
    const int ticksDuring = ticks;
    const int paintsDuring = window.paints - paintsBefore;

    QCOMPARE(caught, ErrorNumber::DdeTimeout);
    // A blocked user-interface thread would show no ticks and no paints at all.
    QVERIFY2(ticksDuring >= 5, qPrintable(QStringLiteral("ticks: %1").arg(ticksDuring)));
    QVERIFY2(paintsDuring >= 5, qPrintable(QStringLiteral("paints: %1").arg(paintsDuring)));
}

QTEST_MAIN(TestBrowserWait)
#include "tst_browserwait.moc"
