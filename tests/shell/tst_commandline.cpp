// The command line (what each set of arguments asks for and prints) and the session bus
// channel through which a second start hands --paste to the running copy.

#include "shell/commandline.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void platformChoice_data();
    void platformChoice();
    void pasteReachesTheRunningCopy();
    void nobodyListening();
    void endingCopyRefusesPaste();
    void pasteQueuedWhileEndingIsRefused();
    void parseBrowserOptions_data();
    void parseBrowserOptions();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("firstLine");
    using A = CommandLine::Action;
    QTest::newRow("none") << QStringList{ "/usr/bin/vorrel" } << int(A::Start) << "";
    QTest::newRow("paste") << QStringList{ "vorrel", "--paste" } << int(A::Paste) << "";
    QTest::newRow("help") << QStringList{ "/usr/bin/vorrel", "--help" } << int(A::Help)
                          << "Usage: vorrel [options]";
    QTest::newRow("-h") << QStringList{ "vorrel", "-h" } << int(A::Help)
                        << "Usage: vorrel [options]";
    QTest::newRow("version") << QStringList{ "vorrel", "--version" } << int(A::Version)
                             << "URL Vorrel 95 1.0T [CD-5]";
    QTest::newRow("unknown option")
        << QStringList{ "vorrel", "--pasta" } << int(A::Error) << "vorrel: Unknown option 'pasta'.";
    QTest::newRow("unknown short option")
        << QStringList{ "vorrel", "-x" } << int(A::Error) << "vorrel: Unknown option 'x'.";
    QTest::newRow("an argument") << QStringList{ "vorrel", "http://example.com/" } << int(A::Error)
                                 << "vorrel: Unexpected argument 'http://example.com/'.";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, firstLine);
    const CommandLine command = ParseCommandLine(arguments);
    QCOMPARE(int(command.action), action);
    QCOMPARE(command.output.section(QLatin1Char('\n'), 0, 0), firstLine);
    if (command.action == CommandLine::Action::Error) {
        // The error, then the usage.
        QCOMPARE(command.output.section(QLatin1Char('\n'), 1, 1),
            QStringLiteral("Usage: vorrel [options]"));
        QVERIFY(command.output.contains(QStringLiteral("--paste")));
    }
    if (command.action == CommandLine::Action::Help)
        QVERIFY(command.output.contains(QStringLiteral("--paste")));
}

void TestCommandLine::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("early");
    QTest::newRow("help") << QStringList{ "vorrel", "--help" } << true;
    QTest::newRow("version after paste") << QStringList{ "vorrel", "--paste", "-v" } << true;
    QTest::newRow("paste") << QStringList{ "vorrel", "--paste" } << false;
    QTest::newRow("after --") << QStringList{ "vorrel", "--", "--help" } << false;
    QTest::newRow("the program's own name") << QStringList{ "--help" } << false;
}

void TestCommandLine::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, early);
    QCOMPARE(AsksForHelpOrVersion(arguments), early);
}

void TestCommandLine::platformChoice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("chosen");
    const QStringList plain{ "vorrel" };
    const QByteArray x11 = "xcb;wayland";
    QTest::newRow("both displays")
        << plain << QByteArray() << QByteArray("wayland-0") << QByteArray(":0") << x11;
    QTest::newRow("both, to paste") << QStringList{ "vorrel", "--paste" } << QByteArray()
                                    << QByteArray("wayland-0") << QByteArray(":1") << x11;
    QTest::newRow("Wayland only") << plain << QByteArray() << QByteArray("wayland-0")
                                  << QByteArray() << QByteArray();
    QTest::newRow("X only") << plain << QByteArray() << QByteArray() << QByteArray(":0")
                            << QByteArray();
    QTest::newRow("the user's variable")
        << plain << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
        << QByteArray();
    QTest::newRow("the user's -platform")
        << QStringList{ "vorrel", "-platform", "wayland" } << QByteArray()
        << QByteArray("wayland-0") << QByteArray(":0") << QByteArray();
    QTest::newRow("the user's --platform")
        << QStringList{ "vorrel", "--platform", "offscreen" } << QByteArray()
        << QByteArray("wayland-0") << QByteArray(":0") << QByteArray();
}

void TestCommandLine::platformChoice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, chosen);
    QCOMPARE(PlatformToChoose(arguments, qpaPlatform, waylandDisplay, display), chosen);
}

void TestCommandLine::pasteReachesTheRunningCopy()
{
    CommandChannel channel;
    QVERIFY(channel.listen());
    // A second copy's channel cannot take the name while the first holds it.
    CommandChannel second;
    QVERIFY(!second.listen());
    QSignalSpy pasted(&channel, &CommandChannel::pasteRequested);
    // The program answers once it has taken the paste.
    connect(&channel, &CommandChannel::pasteRequested, &channel,
        [&channel](quint64 id) { channel.answerPaste(id, true); });
    // The sender blocks on its call; the receiver needs its event loop meanwhile.
    std::atomic<int> sent{ -1 };
    std::thread sender([&sent] { sent = SendPasteCommand(2000) ? 1 : 0; });
    QTRY_COMPARE(pasted.count(), 1);
    QTRY_VERIFY(sent != -1);
    sender.join();
    QCOMPARE(int(sent), 1);
}

void TestCommandLine::nobodyListening()
{
    QVERIFY(!SendPasteCommand(300));
    // No copy holds the lock either: this one is to start.
    QCOMPARE(HandPasteToRunningCopy(300), PasteHandOver::NotRunning);
}

// A copy that is ending answers a paste with a bus error and does nothing with it.
void TestCommandLine::endingCopyRefusesPaste()
{
    CommandChannel channel;
    QVERIFY(channel.listen());
    QSignalSpy pasted(&channel, &CommandChannel::pasteRequested);
    channel.refuse();
    std::atomic<int> handed{ -1 };
    std::thread sender([&handed] { handed = int(HandPasteToRunningCopy(2000)); });
    QTRY_VERIFY(handed != -1);
    sender.join();
    QCOMPARE(handed, int(PasteHandOver::Refused));
    QCOMPARE(pasted.count(), 0);
}

// A paste that reached the program just before it began to end (Quit pressed while the
// call was on its way) is not reported as taken: its caller hears that the program is
// quitting, as a later one does.
void TestCommandLine::pasteQueuedWhileEndingIsRefused()
{
    CommandChannel channel;
    QVERIFY(channel.listen());
    QSignalSpy pasted(&channel, &CommandChannel::pasteRequested);
    // The call comes from another process, as "vorrel --paste" makes it (a call within
    // one process takes a shortcut past the bus).
    QProcess caller;
    caller.start(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.vorrel.Vorrel95"), QStringLiteral("/"),
            QStringLiteral("org.vorrel.Vorrel95.Paste") });
    QVERIFY(caller.waitForStarted(30000));
    QTRY_COMPARE_WITH_TIMEOUT(pasted.count(), 1, 30000);
    // The program ends before it gets to the paste.
    channel.refuse();
    QTRY_COMPARE_WITH_TIMEOUT(caller.state(), QProcess::NotRunning, 30000);
    QVERIFY(caller.exitCode() != 0);
    QVERIFY2(caller.readAllStandardError().contains("org.vorrel.Vorrel95.Error.Quitting"),
        "the caller was not told that the program is quitting");
}

void TestCommandLine::parseBrowserOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    using A = CommandLine::Action;
    QTest::newRow("register") << QStringList{ "vorrel", "--register-browsers" }
                              << int(A::RegisterBrowsers);
    QTest::newRow("unregister") << QStringList{ "vorrel", "--unregister-browsers" }
                                << int(A::UnregisterBrowsers);
    QTest::newRow("host, Chromium's way") << QStringList{ "vorrel", "--native-host",
        "chrome-extension://abc/" } << int(A::NativeHost);
    QTest::newRow("started for the browser")
        << QStringList{ "vorrel", "--for-browser" } << int(A::ForBrowser);
    QTest::newRow("register takes no argument")
        << QStringList{ "vorrel", "--register-browsers", "x" } << int(A::Error);
}

void TestCommandLine::parseBrowserOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QCOMPARE(int(ParseCommandLine(arguments).action), action);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
