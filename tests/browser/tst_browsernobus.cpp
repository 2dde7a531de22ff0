// Without any session bus the browser counts as not running: it is started instead.

#include "browser/browser.h"
#include "common/appstate.h"
#include "platform/browserconversation.h"
#include "scripteduserinterface.h"
#include "testbrowsersupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>

// A single test run with a session bus address that leads nowhere, set in main before any
// connection is made.
class TestBrowserWithoutBus : public QObject {
    Q_OBJECT

private slots:
    void noBusMeansNobodyAnswered();
};

void TestBrowserWithoutBus::noBusMeansNobodyAnswered()
{
    // Precondition: the unreachable address from main has taken effect; with a real bus connected
    // the test would prove nothing.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    AppState state;
    ScriptedUserInterface ui;
    TestBrowser browser;
    const QString path = browser.install(QStringLiteral("vorrelbrowser"));
    BrowserConversation conversation(5000);

    // With no bus, DDEOpenURL reports that nobody answered by returning false, and shows the user
    // no message for it.
    QVERIFY(!DDEOpenURL(state, ui, conversation, QStringLiteral("http://example.org/"),
        QStringLiteral("vorrelbrowser")));
    QVERIFY(ui.messages.isEmpty());

    // BrowseURL then starts the program itself with the URL as its only argument, leaves
    // browserNoDDE false and restores the default cursor.
    BrowseURL(state, ui, conversation, QStringLiteral("http://example.org/"), path);
    QVERIFY(browser.waitForStarts(1));
    QCOMPARE(browser.starts().constFirst().arguments,
        (QStringList{ path, QStringLiteral("http://example.org/") }));
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(!state.browserNoDDE);
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);
}

// A hand-written main replaces QTEST_MAIN because the bus address must be in the environment
// before QCoreApplication is built.
int main(int argc, char **argv)
{
    // A bus address that leads nowhere, before anything can connect to the real one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorrel-no-bus");
    QCoreApplication app(argc, argv);
    TestBrowserWithoutBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsernobus.moc"
