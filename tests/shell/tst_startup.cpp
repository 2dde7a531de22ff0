/*
 * Exercises the main-window start-up and shut-down routines and the position helpers they rely on,
 * using a fake window frame and a scripted user interface in place of real windows and dialogs.
 * AboutBoxPosition, MainWindowPosition and TitleBarOnScreen are checked through data tables in
 * twips or pixels. The StartMainWindow and ShutDownMainWindow tests drive an AppState through a
 * SettingsBackend and inspect the frame's call log, the interface's recorded captions and
 * messages, and the folders left on disk. Each test starts from what init resets: no settings
 * file, a fresh AppState, and an emptied program directory under one temporary directory.
 */
#include "common/appstate.h"
#include "platform/errors.h"
#include "platform/settingsbackend.h"
#include "scripteduserinterface.h"
#include "settings/settings.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A main window on a screen of 1280 x 1024 pixels (19200 x 15360 twips), 3900 twips wide.
class FakeFrame : public MainWindowFrame {
public:
    QPointF position() const override { return at; }
    bool isNormalState() const override { return normal; }
    // Hands the placement the fixed screen size and this window's size in twips and keeps the
    // point it returns, so tests can compare frame.at with the position a stored setting should
    // give.
    void placeAt(const Placement &place) override
    {
        log << QStringLiteral("move");
        at = place({ 19200, 15360 }, { 3900, 300 });
    }
    void setTopmost(bool on) override
    {
        log << QStringLiteral("topmost %1").arg(on);
        // A nonzero failTopmost is thrown as that error number after the call is logged, so the
        // log still shows the attempt and tests can check that later steps go on.
        if (failTopmost)
            throw VorrelError(failTopmost);
    }
    void show() override { log << QStringLiteral("show"); }
    bool positionIsOurs() const override { return ours; }
    void closeHelp() override
    {
        log << QStringLiteral("closeHelp");
        // Throws only after logging, so a test can see that closing help was tried and that
        // shut-down went on to write its settings.
        if (failCloseHelp)
            throw VorrelError(ErrorNumber::InvalidProcedureCall);
    }

    // Last point set by placeAt, or preset by a test as where the window is at shut-down.
    QPointF at;
    // False stands for a minimised or otherwise not-normal window, whose position must not be
    // remembered.
    bool normal = true;
    int failTopmost = 0;
    bool failCloseHelp = false;
    // False makes the frame one whose position the program does not control: start-up skips
    // placeAt and shut-down keeps the stored position.
    bool ours = true;
    // One string per call, in the order the calls were made, for checking which steps ran and in
    // what order.
    QStringList log;
};

} // namespace

// Qt Test runs each private slot as a test function, with init before every one of them; a slot
// ending in _data supplies the rows for the slot of the same name.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void aboutBoxPosition_data();
    void aboutBoxPosition();
    void mainWindowPosition_data();
    void mainWindowPosition();
    void titleBarOnScreen_data();
    void titleBarOnScreen();
    void firstStartOnEmptySettings();
    void startLoadsCurrentFileAndKeepsStoredPosition();
    void startGivesUpUnreadableFile();
    void startKeepsExistingDataDirectoryQuiet();
    void startReportsOnlyLastFailureAndDropsExistingFolder_data();
    void startReportsOnlyLastFailureAndDropsExistingFolder();
    void rememberPositionOnlyInNormalState();
    void shutDownWritesEverySetting();
    void shutDownWhileMinimisedKeepsLastNormalPosition();
    void shutDownWritesEvenWhenHelpFails();
    void compositorPlacedWindowKeepsStoredPosition();
    void viewRefusedOnlyForNoFileCaption_data();
    void viewRefusedOnlyForNoFileCaption();
    void createPageChecks_data();
    void createPageChecks();

private:
    QString settingsFile() const;
    QTemporaryDir m_dir;
    AppState m_state;
};

void TestStartup::init()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Calder Fenn"));
    QCoreApplication::setApplicationName(QStringLiteral("URL Vorrel 95"));
    // Deletes any settings file left by an earlier test so every test starts with no stored
    // values; the names are set first, before settingsFile asks a default SettingsBackend for its
    // file name.
    QFile::remove(settingsFile());
    m_state = AppState();
    // The trailing slash matters: the data directory is expected to be programDirectory + "DATA/",
    // built by plain concatenation.
    m_state.programDirectory = m_dir.path() + QStringLiteral("/program/");
    // m_dir lives as long as the test object, so the program folder, with any DATA folder a start
    // created, is removed here to keep one test's folders from the next.
    QDir(m_dir.path() + QStringLiteral("/program")).removeRecursively();
}

QString TestStartup::settingsFile() const
{
    return SettingsBackend().fileName();
}

void TestStartup::aboutBoxPosition_data()
{
    QTest::addColumn<double>("screenWidth");
    QTest::addColumn<double>("screenHeight");
    QTest::addColumn<QPointF>("expected");
    // The box is 4740 x 3360 twips.
    QTest::newRow("1024x768") << 15360.0 << 11520.0 << QPointF(5310, 2040);
    // Free height 3365: half is 1682.5, rounded to even 1682, halved 841.
    QTest::newRow("half rounds to even") << 9600.0 << 6725.0 << QPointF(2430, 841);
    // Free width 4861 rounds to 4861, divided by 2 and truncated: 2430.
    QTest::newRow("odd width truncates") << 9601.0 << 7200.0 << QPointF(2430, 960);
    // Horizontally half the free width is truncated; vertically the free height is halved twice,
    // rounding to even in between. Here 3000 - 4740 = -1740 gives -870, and 2000 - 3360 = -1360
    // halves to -680 and then -340, so a box larger than the screen gets negative coordinates.
    QTest::newRow("screen smaller than box") << 3000.0 << 2000.0 << QPointF(-870, -340);
}

void TestStartup::aboutBoxPosition()
{
    QFETCH(double, screenWidth);
    QFETCH(double, screenHeight);
    QFETCH(QPointF, expected);
    QCOMPARE(AboutBoxPosition(screenWidth, screenHeight, 4740, 3360), expected);
}

void TestStartup::mainWindowPosition_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QPointF>("expected");
    // Screen 19200 twips wide, window 3900: the default left edge is 15270.
    QTest::newRow("nothing stored") << QString() << QString() << QPointF(15270, 30);
    QTest::newRow("stored") << QStringLiteral("13965") << QStringLiteral("450")
                            << QPointF(13965, 450);
    // A stored fraction is kept, not rounded.
    QTest::newRow("fraction kept")
        << QStringLiteral("13965.5") << QStringLiteral("0") << QPointF(13965.5, 0);
    // Each coordinate is checked alone against a limit of 30000 in either sign; one out of range
    // falls back to its own default (left 15270, that is 19200 - 3900 - 30, or top 30) while the
    // other keeps its stored value.
    QTest::newRow("left -32000 gives default")
        << QStringLiteral("-32000") << QStringLiteral("600") << QPointF(15270, 600);
    QTest::newRow("top 31000 gives 30")
        << QStringLiteral("100") << QStringLiteral("31000") << QPointF(100, 30);
    QTest::newRow("just under the limit kept")
        << QStringLiteral("29999") << QStringLiteral("-29999") << QPointF(29999, -29999);
    // The limit is inclusive: 30000 and -30000 are still used.
    QTest::newRow("exactly the limit kept")
        << QStringLiteral("30000") << QStringLiteral("-30000") << QPointF(30000, -30000);
    QTest::newRow("just over the limit")
        << QStringLiteral("30000.5") << QStringLiteral("30001") << QPointF(15270, 30);
    // Unlike an empty string, which gives the default, text holding no number reads as 0 and,
    // being within the limit, is used.
    QTest::newRow("not a number reads as 0")
        << QStringLiteral("abc") << QStringLiteral("x") << QPointF(0, 0);
    // Blanks and tabs inside the text are skipped and reading stops at the first other character,
    // so " 1 2 3px" gives 123 and "45\t6" gives 456.
    QTest::newRow("leading number")
        << QStringLiteral(" 1 2 3px") << QStringLiteral("45\t6") << QPointF(123, 456);
    // An empty top alone still falls back to 30 while the stored left is used.
    QTest::newRow("only left stored") << QStringLiteral("200") << QString() << QPointF(200, 30);
}

void TestStartup::mainWindowPosition()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(QPointF, expected);
    QCOMPARE(MainWindowPosition(left, top, 19200, 3900), expected);
}

void TestStartup::titleBarOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QPoint>("expected");
    // Frames 262 x 42 pixels with a title bar of 20; one screen of 1280 x 1024 with a panel
    // of 30 at its bottom, or a second one to its right.
    const QList<QRect> one{ QRect(0, 0, 1280, 994) };
    // The second screen starts at x 1280 and reaches 1080 pixels down, deeper than the first one's
    // usable 994.
    const QList<QRect> two{ QRect(0, 0, 1280, 994), QRect(1280, 0, 1920, 1080) };
    QTest::newRow("on the screen") << QRect(400, 300, 262, 42) << one << QPoint(400, 300);
    QTest::newRow("title bar just on at the top") << QRect(10, 0, 262, 42) << one << QPoint(10, 0);
    QTest::newRow("title bar partly above the screen")
        << QRect(1017, -16, 262, 42) << one << QPoint(1017, 0);
    QTest::newRow("half of it past the right edge stays")
        << QRect(1149, 100, 262, 42) << one << QPoint(1149, 100);
    // With a frame 262 wide, x 1149 ends 131 pixels past the right edge, exactly half, and stays;
    // at x 1150 it is pulled back so its right side meets the edge: 1280 - 262 = 1018.
    QTest::newRow("more than half past the right edge")
        << QRect(1150, 100, 262, 42) << one << QPoint(1018, 100);
    // The title bar, from 980 to 1000, reaches below the usable bottom of 994, so the whole frame
    // is lifted to end there: 994 - 42 = 952.
    QTest::newRow("under the panel") << QRect(100, 980, 262, 42) << one << QPoint(100, 952);
    QTest::newRow("screen removed: far right")
        << QRect(3000, 500, 262, 42) << one << QPoint(1018, 500);
    QTest::newRow("far up and left") << QRect(-2000, -900, 262, 42) << one << QPoint(0, 0);
    QTest::newRow("on the second screen") << QRect(2000, 900, 262, 42) << two << QPoint(2000, 900);
    // A frame below every area is moved into the screen it lies under, ending at that screen's
    // bottom: 1080 - 42 = 1038.
    QTest::newRow("below the second screen goes to it")
        << QRect(2000, 1500, 262, 42) << two << QPoint(2000, 1038);
    // Run with a title-bar height of 0; a frame one pixel above the top is still moved down to 0.
    QTest::newRow("title bar unknown counts one line")
        << QRect(10, -1, 262, 42) << one << QPoint(10, 0);
}

void TestStartup::titleBarOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, areas);
    QFETCH(QPoint, expected);
    // The title-bar height comes from the row's tag: only rows whose tag contains "unknown" pass
    // 0.
    const int title = QByteArray(QTest::currentDataTag()).contains("unknown") ? 0 : 20;
    QCOMPARE(TitleBarOnScreen(frame, title, areas), expected);
}

void TestStartup::firstStartOnEmptySettings()
{
    SettingsBackend store;
    LoadSettings(m_state, store);
    ScriptedUserInterface ui;
    FakeFrame frame;
    StartMainWindow(m_state, ui, frame);

    // With nothing stored there is no current file, so the caption is the no-file text and the
    // window gets the default position.
    QCOMPARE(ui.titles, QStringList{ QStringLiteral("[No file]") });
    QCOMPARE(frame.at, QPointF(15270, 30));
    // Placement comes first and showing last; the alwaysOnTop of 0 from empty settings turns
    // topmost off.
    QCOMPARE(frame.log,
        (QStringList{
            QStringLiteral("move"), QStringLiteral("topmost 0"), QStringLiteral("show") }));
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);
    // With no data directory stored, start-up sets it to DATA under the program directory and
    // creates it with a REMOVED folder inside.
    QCOMPARE(m_state.dataDirectory, m_state.programDirectory + QStringLiteral("DATA/"));
    QVERIFY(QFileInfo(m_state.dataDirectory).isDir());
    QVERIFY(QFileInfo(m_state.dataDirectory + QStringLiteral("REMOVED")).isDir());
}

void TestStartup::startLoadsCurrentFileAndKeepsStoredPosition()
{
    QDir().mkpath(m_state.programDirectory + QStringLiteral("DATA"));
    m_state.dataDirectory = m_state.programDirectory + QStringLiteral("DATA/");
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("NEWS.URL");
    QFile file(m_state.currentFileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("http://a.example/,A\r\n");
    file.close();
    m_state.windowLeftText = QStringLiteral("1500");
    m_state.windowTopText = QStringLiteral("31000");
    // -1 is the stored value that start-up is expected to pass to setTopmost as true.
    m_state.alwaysOnTop = -1;

    ScriptedUserInterface ui;
    FakeFrame frame;
    StartMainWindow(m_state, ui, frame);

    // The caption is first the no-file text, then the file's name without folder or extension once
    // the file is read.
    QCOMPARE(ui.titles, (QStringList{ QStringLiteral("[No file]"), QStringLiteral("NEWS") }));
    QCOMPARE(ui.viewEnabledCount, 1);
    QCOMPARE(m_state.currentFileText, QStringLiteral("http://a.example/,A\r\n"));
    // The left edge is kept while the top, 31000, is past the limit and falls back to 30.
    QCOMPARE(frame.at, QPointF(1500, 30));
    QVERIFY(frame.log.contains(QStringLiteral("topmost 1")));
    // A data directory from the settings is taken as it is.
    QVERIFY(!QFileInfo::exists(m_state.dataDirectory + QStringLiteral("REMOVED")));
    QVERIFY(ui.messages.isEmpty());
}

void TestStartup::startGivesUpUnreadableFile()
{
    QDir().mkpath(m_state.programDirectory + QStringLiteral("DATA"));
    m_state.dataDirectory = m_state.programDirectory + QStringLiteral("DATA/");
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("BIG.URL");
    QFile file(m_state.currentFileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file of 32001 bytes, which start-up is expected to give up on.
    file.write(QByteArray(32001, 'x'));
    file.close();

    ScriptedUserInterface ui;
    FakeFrame frame;
    StartMainWindow(m_state, ui, frame);

    QVERIFY(m_state.currentFileName.isEmpty());
    QCOMPARE(ui.titles.constLast(), QStringLiteral("[No file]"));
    QCOMPARE(ui.viewEnabledCount, 0);
    // The window comes up all the same.
    QVERIFY(frame.log.contains(QStringLiteral("show")));
    // The file stays on disk at its full size; only the state stops naming it.
    QCOMPARE(QFileInfo(file.fileName()).size(), 32001);
}

void TestStartup::startKeepsExistingDataDirectoryQuiet()
{
    // DATA and its REMOVED subfolder already exist, so making them again must raise no message.
    QVERIFY(QDir().mkpath(m_state.programDirectory + QStringLiteral("DATA/REMOVED")));
    ScriptedUserInterface ui;
    FakeFrame frame;
    StartMainWindow(m_state, ui, frame);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(m_state.dataDirectory, m_state.programDirectory + QStringLiteral("DATA/"));
}

void TestStartup::startReportsOnlyLastFailureAndDropsExistingFolder_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("reported");
    QTest::newRow("path/file access error dropped")
        << int(ErrorNumber::PathFileAccessError) << false;
    QTest::newRow("permission denied reported") << int(ErrorNumber::PermissionDenied) << true;
}

void TestStartup::startReportsOnlyLastFailureAndDropsExistingFolder()
{
    QFETCH(int, failure);
    QFETCH(bool, reported);
    ScriptedUserInterface ui;
    FakeFrame frame;
    // The row's error number is thrown from setTopmost, so the failure arises in the middle of
    // start-up, after placement and before showing.
    frame.failTopmost = failure;
    StartMainWindow(m_state, ui, frame);

    // The failing step does not stop the ones after it.
    QVERIFY(frame.log.contains(QStringLiteral("show")));
    // The data directory is still set despite the failure.
    QVERIFY(!m_state.dataDirectory.isEmpty());
    if (!reported) {
        QVERIFY(ui.messages.isEmpty());
        return;
    }
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.lastMessage().icon, UserInterface::Icon::Critical);
    QCOMPARE(ui.lastMessage().title, QStringLiteral("URL VORREL"));
    // Only the start of the text is fixed here, and the cursor while the box is shown is the
    // default one.
    QVERIFY(ui.lastMessage().text.startsWith(QStringLiteral("Error: 70. ")));
    QCOMPARE(ui.lastMessage().cursorWhileShown, UserInterface::Cursor::Default);
}

void TestStartup::rememberPositionOnlyInNormalState()
{
    m_state.windowLeftText = QStringLiteral("100");
    m_state.windowTopText = QStringLiteral("200");
    // With the window not in its normal state, the minimised coordinates are ignored and the texts
    // stay as they were.
    RememberWindowPosition(m_state, false, QPointF(-32000, -32000));
    QCOMPARE(m_state.windowLeftText, QStringLiteral("100"));
    QCOMPARE(m_state.windowTopText, QStringLiteral("200"));
    RememberWindowPosition(m_state, true, QPointF(13965, 7.5));
    QCOMPARE(m_state.windowLeftText, QStringLiteral("13965"));
    // Whole values are written without a fraction and 7.5 keeps its own.
    QCOMPARE(m_state.windowTopText, QStringLiteral("7.5"));
}

void TestStartup::shutDownWritesEverySetting()
{
    m_state.currentFileName = QStringLiteral("/data/NEWS.URL");
    m_state.alwaysOnTop = -1;
    m_state.dateTimeOption = 2;
    FakeFrame frame;
    frame.at = QPointF(4500, 600);
    {
        SettingsBackend store;
        // The inner braces end this backend's life before the same file is opened again below
        // through a separate QSettings.
        ShutDownMainWindow(m_state, store, frame);
    }
    QCOMPARE(frame.log.constFirst(), QStringLiteral("closeHelp"));

    // Values sit in a group named after the application name set in init.
    QSettings ini(settingsFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("URL Vorrel 95"));
    QCOMPARE(ini.value(QStringLiteral("Window Left")).toString(), QStringLiteral("4500"));
    QCOMPARE(ini.value(QStringLiteral("Window Top")).toString(), QStringLiteral("600"));
    QCOMPARE(ini.value(QStringLiteral("Always on top")).toString(), QStringLiteral("-1"));
    QCOMPARE(ini.value(QStringLiteral("File Name")).toString(), QStringLiteral("/data/NEWS.URL"));
    // The nine of the original program and the page title suggestion's.
    QCOMPARE(ini.value(QStringLiteral("Suggest Page Title")).toString(), QStringLiteral(" 0"));
    // Any key added to or dropped from shut-down changes this count.
    QCOMPARE(ini.allKeys().size(), 10);

    // And they come back at the next start.
    AppState next;
    SettingsBackend store;
    LoadSettings(next, store);
    QCOMPARE(next.currentFileName, m_state.currentFileName);
    // alwaysOnTop is read back as a 16-bit value, and -1 survives the round trip.
    QCOMPARE(next.alwaysOnTop, qint16(-1));
    QCOMPARE(MainWindowPosition(next.windowLeftText, next.windowTopText, 19200, 3900),
        QPointF(4500, 600));
}

void TestStartup::shutDownWhileMinimisedKeepsLastNormalPosition()
{
    m_state.windowLeftText = QStringLiteral("9000");
    m_state.windowTopText = QStringLiteral("90");
    FakeFrame frame;
    // The frame reports -32000, -32000 while not in normal state; shut-down must write the last
    // normal position held in the state instead.
    frame.normal = false;
    frame.at = QPointF(-32000, -32000);
    SettingsBackend store;
    ShutDownMainWindow(m_state, store, frame);
    QCOMPARE(store.read(QStringLiteral("Window Left")), QStringLiteral("9000"));
    QCOMPARE(store.read(QStringLiteral("Window Top")), QStringLiteral("90"));
}

// On a Wayland compositor the window is placed by the compositor and its edges mean
// nothing to other sessions: the position stored in an X11 session is neither applied nor
// overwritten.
void TestStartup::compositorPlacedWindowKeepsStoredPosition()
{
    m_state.windowLeftText = QStringLiteral("6000");
    m_state.windowTopText = QStringLiteral("4500");
    ScriptedUserInterface ui;
    FakeFrame frame;
    frame.ours = false;
    frame.at = QPointF(-45, -450); // what such a window reports of itself
    StartMainWindow(m_state, ui, frame);
    QVERIFY(!frame.log.contains(QStringLiteral("move")));
    QVERIFY(frame.log.contains(QStringLiteral("show")));
    SettingsBackend store;
    ShutDownMainWindow(m_state, store, frame);
    QCOMPARE(store.read(QStringLiteral("Window Left")), QStringLiteral("6000"));
    QCOMPARE(store.read(QStringLiteral("Window Top")), QStringLiteral("4500"));
}

void TestStartup::shutDownWritesEvenWhenHelpFails()
{
    FakeFrame frame;
    // closeHelp throws InvalidProcedureCall; it is the first call of shut-down, so the writes
    // after it must still happen.
    frame.failCloseHelp = true;
    frame.at = QPointF(15, 30);
    m_state.numberedListFlag = -1;
    SettingsBackend store;
    ShutDownMainWindow(m_state, store, frame);
    QCOMPARE(store.read(QStringLiteral("Numbered List")), QStringLiteral("-1"));
    QCOMPARE(store.read(QStringLiteral("Window Left")), QStringLiteral("15"));
}

void TestStartup::viewRefusedOnlyForNoFileCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("no file") << QStringLiteral("[No file]") << false;
    QTest::newRow("a file") << QStringLiteral("NEWS") << true;
    // The test is on the caption, exactly.
    QTest::newRow("other case") << QStringLiteral("[no file]") << true;
}

void TestStartup::viewRefusedOnlyForNoFileCaption()
{
    QFETCH(QString, caption);
    QFETCH(bool, allowed);
    ScriptedUserInterface ui;
    // A refusal shows exactly one information message; an allowed view shows none.
    QCOMPARE(CanViewCurrentFile(caption, ui), allowed);
    if (allowed) {
        QVERIFY(ui.messages.isEmpty());
        return;
    }
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.lastMessage().icon, UserInterface::Icon::Information);
    QCOMPARE(ui.lastMessage().title, QStringLiteral("URL Vorrel 95"));
    QCOMPARE(ui.lastMessage().text,
        QStringLiteral("No file has been selected, so there is nothing to view.\r\n\r\n"
                       "You can use the \"File...\" button to select a file."));
}

void TestStartup::createPageChecks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    // Holds a UserInterface::Icon as an int, so one table carries both outcomes.
    QTest::addColumn<int>("icon"); // -1: allowed
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QString path = QStringLiteral("/home/u/DATA/NEWS.URL");
    const QString empty = QStringLiteral(
        "URL file, \"/home/u/DATA/NEWS.URL\", is empty. Can't create an HTML page.");
    QTest::newRow("no file")
        << QString() << QStringLiteral("a,b\r\n") << int(UserInterface::Icon::Information)
        << QStringLiteral("URL Vorrel 95")
        << QStringLiteral("No file has been selected, so a Web page cannot be created.\r\n\r\n"
                          "You can use the \"File...\" button to select a file.");
    QTest::newRow("loaded empty file")
        << path << QStringLiteral("\r\n") << int(UserInterface::Icon::Exclamation)
        << QStringLiteral("URL VORREL") << empty;
    // The rows give the rule: text that is only spaces or line ends, or shorter than three
    // characters, counts as empty, while "a\r\n" has three characters and passes.
    QTest::newRow("blanks only") << path << QStringLiteral("     ")
                                 << int(UserInterface::Icon::Exclamation)
                                 << QStringLiteral("URL VORREL") << empty;
    QTest::newRow("two characters")
        << path << QStringLiteral("ab") << int(UserInterface::Icon::Exclamation)
        << QStringLiteral("URL VORREL") << empty;
    QTest::newRow("three characters")
        << path << QStringLiteral("a\r\n") << -1 << QString() << QString();
    QTest::newRow("an entry") << path << QStringLiteral("http://a/,A\r\n") << -1 << QString()
                              << QString();
}

void TestStartup::createPageChecks()
{
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, message);
    m_state.currentFileName = fileName;
    m_state.currentFileText = text;
    ScriptedUserInterface ui;
    // No file name gives an information box with the application's title; an empty file gives an
    // exclamation box with the upper-case title and the full path in quotes.
    QCOMPARE(CanCreatePage(m_state, ui), icon < 0);
    if (icon < 0) {
        QVERIFY(ui.messages.isEmpty());
        return;
    }
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(int(ui.lastMessage().icon), icon);
    QCOMPARE(ui.lastMessage().title, title);
    QCOMPARE(ui.lastMessage().text, message);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
