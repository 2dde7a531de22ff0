// The command line (what each set of arguments asks for and prints) and the session bus
// channel through which a second start hands --paste to the running copy.

#include "shell/commandline.h"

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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
