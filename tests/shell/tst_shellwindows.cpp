/*
 * Runs Qt Test cases against the program's splash and about box, its bar of main buttons, the help
 * window and the paste that arrives from the command line, with one private slot per case. Before
 * each case, init deletes the settings file, resets the AppState with startup marked done, and
 * replaces the scripted user interface. Cases read that interface back for the messages, cursor
 * and clipboard it recorded. Modal dialogs and menus run their own event loops, so most cases
 * watch and close them from a polling QTimer. cleanup closes whatever a failed case left open, so
 * the next case's activeModalWidget checks start empty.
 */
#include "capture/capturedialog.h"
#include "childcontrol.h"
#include "common/appstate.h"
#include "common/windowhelpers.h"
#include "find/linkindex.h"
#include "platform/helpwindow.h"
#include "platform/settingsbackend.h"
#include "scripteduserinterface.h"
#include "settings/settings.h"
#include "shell/aboutbox.h"
#include "shell/mainwindow.h"
#include "subjects/datadirectory.h"
#include "ui/qtuserinterface.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

} // namespace

class TestShellWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void splashLoadsSettingsAndClosesItself();
    void escDuringSplashEndsProgram();
    void aboutBoxFromMenuHasOkAndStaysOpen();
    void aboutBoxLayout();

    void mainWindowButtons_data();
    void mainWindowButtons();
    void mainWindowTabOrderAndSize();
    void captionAndViewFollowCurrentFile();
    void pasteViewAndCreateRefusedWithoutFile();
    void buttonsOpenTheirWindows();
    void enterOnFocusedButtonClicks();
    void helpButtonFromKeyboard_data();
    void helpButtonFromKeyboard();
    void f1OpensHelp();
    void helpButtonOpensMenuOnMouseRelease_data();
    void helpButtonOpensMenuOnMouseRelease();
    void alwaysOnTopTwiceKeepsGeometry();
    void activationPutsFocusOnPaste();
    void closingWritesSettingsAndClosesHelp();
    void viewerAfterARestartShowsWhatWasTyped();

    void helpOpensAtContents();
    void escapeClosesHelp();
    void pasteFromCommandOverOpenWindows_data();
    void pasteFromCommandOverOpenWindows();
    void pasteFromCommandAfterShutdownDoesNothing();
    void pasteBurstOverTheBarShowsOneCaptureDialog();
    void helpPagesLinkOnlyToPagesThatExist();

private:
    // Handed to every window and dialog a case builds. init replaces it, so a value that one case
    // sets never reaches the next case.
    AppState m_state;
    // Collects the messages, cursor changes and event-processing count that the windows report
    // through it, and supplies whatever clipboard text a case assigns.
    ScriptedUserInterface m_ui;
};

void TestShellWindows::init()
{
    // With the file gone, the splash case reads only what it writes itself, and the Esc case can
    // check that no file appears.
    QFile::remove(SettingsBackend().fileName());
    m_state = AppState();
    // With startup marked done, an AboutBox opens as the plain about box. The splash cases clear
    // this flag themselves before building one.
    m_state.startupDone = true;
    m_ui = ScriptedUserInterface();
}

void TestShellWindows::cleanup()
{
    // This is a loop because closing one modal can leave another modal beneath it active.
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// With startupDone false the box acts as the splash. Merely constructing it loads the stored file
// name and on-top value into m_state and sets startupDone, before it is ever shown.
void TestShellWindows::splashLoadsSettingsAndClosesItself()
{
    {
        // The inner scope destroys this writer after its flush, before the box's own store reads
        // the file.
        SettingsBackend store;
        store.write(QStringLiteral("File Name"), QStringLiteral("/x/NEWS.URL"));
        // The stored text -1 must come back as qint16(-1) in m_state.alwaysOnTop.
        store.write(QStringLiteral("Always on top"), QStringLiteral("-1"));
        QVERIFY(store.flush());
    }
    m_state.startupDone = false;
    SettingsBackend store;
    AboutBox box(m_state, m_ui, &store);
    QCOMPARE(box.objectName(), QStringLiteral("VorrelAboutBox"));
    QVERIFY(box.isSplash());
    QVERIFY(m_state.startupDone);
    QCOMPARE(m_state.currentFileName, QStringLiteral("/x/NEWS.URL"));
    QCOMPARE(m_state.alwaysOnTop, qint16(-1));
    // The hourglass stays until the main window has started.
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Busy);
    QVERIFY(m_ui.processEventsCount >= 1);
    // Timer1 closes the splash after 2000 ms, so the QTRY wait below passes only if WaitLimitMs is
    // longer than that.
    auto *timer = box.findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    // The splash has no visible OK button; it ends through its timer, Esc or its frame.
    QVERIFY(Child<QPushButton>(&box, "cmdOK")->isHidden());

    box.show();
    QTRY_VERIFY_WITH_TIMEOUT(!box.isVisible(), WaitLimitMs);
    // Closing by the timer counts as Accepted and does not ask to end the program.
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.endProgramRequested());
}

void TestShellWindows::escDuringSplashEndsProgram()
{
    m_state.startupDone = false;
    SettingsBackend store;
    AboutBox box(m_state, m_ui, &store);
    // singleShot(0) delivers the key after exec has started the box's loop; a key sent before exec
    // would reach a box that is not yet shown.
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    box.exec();
    QVERIFY(box.endProgramRequested());
    // Nothing was written to the settings store.
    QVERIFY(!QFile::exists(store.fileName()));

    // Closed through its frame instead, the splash hands over to the main window.
    m_state.startupDone = false;
    // This reuses the same store. startupDone is cleared again because the first box set it.
    AboutBox closed(m_state, m_ui, &store);
    QTimer::singleShot(0, &closed, [&closed] { closed.close(); });
    closed.exec();
    QVERIFY(!closed.endProgramRequested());
}

void TestShellWindows::aboutBoxFromMenuHasOkAndStaysOpen()
{
    {
        // A different stored file name shows that a box opened from the menu leaves
        // m_state.currentFileName as it was.
        SettingsBackend store;
        store.write(QStringLiteral("File Name"), QStringLiteral("/other/FILE.URL"));
        QVERIFY(store.flush());
    }
    m_state.currentFileName = QStringLiteral("/mine/NEWS.URL");
    // The cursor starts as Busy, so the Default checked below proves that building the box resets
    // it.
    m_ui.currentCursor = UserInterface::Cursor::Busy;
    SettingsBackend store;
    AboutBox box(m_state, m_ui, &store);
    QVERIFY(!box.isSplash());
    // Opening the box again reads nothing.
    QCOMPARE(m_state.currentFileName, QStringLiteral("/mine/NEWS.URL"));
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
    // Every box has Timer1, but the timer runs only on the splash.
    QVERIFY(!box.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive());
    auto *ok = Child<QPushButton>(&box, "cmdOK");
    QVERIFY(!ok->isHidden());
    QVERIFY(ok->isDefault());

    // Esc is the OK button's here: it closes the box and nothing more.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, WaitLimitMs));
    // The short pause before checking visibility shows that, unlike the splash, nothing closes
    // this box on its own.
    QTest::qWait(50);
    QVERIFY(box.isVisible());
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(!box.isVisible());
    QVERIFY(!box.endProgramRequested());

    // A null store is accepted for the box opened from the menu; the OK click alone closes it with
    // Accepted.
    AboutBox again(m_state, m_ui, nullptr);
    again.show();
    QTest::mouseClick(Child<QPushButton>(&again, "cmdOK"), Qt::LeftButton);
    QVERIFY(!again.isVisible());
    QCOMPARE(again.result(), int(QDialog::Accepted));
}

void TestShellWindows::aboutBoxLayout()
{
    AboutBox box(m_state, m_ui, nullptr);
    QCOMPARE(box.windowTitle(), QStringLiteral("Software for the World Wide Web"));
    // Sizes are given in twips and passed through Twips, the same way as the main window checks.
    QCOMPARE(box.size(), QSize(Twips(4740), Twips(3360)));
    QCOMPARE(Child<QLabel>(&box, "Label1")->text(), QStringLiteral("URL Vorrel  95"));
    QCOMPARE(Child<QLabel>(&box, "Label2")->text(), QStringLiteral("TM"));
    QCOMPARE(Child<QLabel>(&box, "lblVersion")->text(), QStringLiteral("Version 1.0T [CD-5]"));
    QCOMPARE(Child<QPushButton>(&box, "cmdOK")->text(), QStringLiteral("&OK"));

    auto *frame = Child<QWidget>(&box, "Picture1");
    auto *logo = Child<QLabel>(&box, "Image1");
    QCOMPARE(logo->pixmap().size(), QSize(288, 84));
    // The logo is centred across Picture1 using integer division. For example, a frame 300 px wide
    // and a logo 288 px wide give x = 6.
    QCOMPARE(logo->x(), (frame->width() - logo->width()) / 2);
    const int gapAbove = logo->y();
    const int gapBelow = frame->height() - logo->y() - logo->height();
    // One pixel of difference is allowed because an odd leftover cannot split evenly. For example,
    // a frame 101 px high and a logo 84 px high leave 17 px, giving 8 above and 9 below.
    QVERIFY2(qAbs(gapAbove - gapBelow) <= 1,
        qPrintable(QStringLiteral("%1 / %2").arg(gapAbove).arg(gapBelow)));
    // The mark follows the product name and stays inside its panel.
    auto *name = Child<QLabel>(&box, "Label1");
    auto *mark = Child<QLabel>(&box, "Label2");
    // The product name must fit its label, measured with the label's own font.
    QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->width());
    // The mark must start at or after the point where the drawn name ends, so the two never
    // overlap.
    QVERIFY(mark->x() >= name->x() + name->fontMetrics().horizontalAdvance(name->text()));
    // geometry().right() is x + width - 1, so being less than the parent's width means the whole
    // mark lies inside the panel.
    QVERIFY(mark->geometry().right() < mark->parentWidget()->width());
}

// Each row gives an object name, the exact caption and a rectangle in twips. The buttons sit edge
// to edge: 0+780 = 780, 780+675 = 1455, and so on up to 3480+420 = 3900, which is the window width
// checked in mainWindowTabOrderAndSize. Paste alone starts at -15 and is 330 high, so its bottom
// still lands at 315 like the others.
void TestShellWindows::mainWindowButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("Paste") << "cmdPaste"
                           << "&Paste" << QRect(0, -15, 780, 330);
    QTest::newRow("File") << "cmdFiles"
                          << "&File..." << QRect(780, 0, 675, 315);
    QTest::newRow("View") << "cmdView"
                          << " &View" << QRect(1455, 0, 615, 315);
    QTest::newRow("Create") << "cmdCreatePage"
                            << "&Create..." << QRect(2070, 0, 855, 315);
    QTest::newRow("Quit") << "cmdQuit"
                          << " &Quit" << QRect(2925, 0, 555, 315);
    QTest::newRow("Help") << "cmdHelp"
                          << "&?" << QRect(3480, 0, 420, 315);
}

void TestShellWindows::mainWindowButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    auto *button = window.findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(),
        QRect(Twips(twips.x()), Twips(twips.y()), Twips(twips.width()), Twips(twips.height())));
    // The caption fits its button.
    const QString shown = QString(caption).remove(QLatin1Char('&'));
    QVERIFY2(
        button->fontMetrics().horizontalAdvance(shown) <= button->width() - 4, qPrintable(shown));
}

void TestShellWindows::mainWindowTabOrderAndSize()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    QCOMPARE(window.objectName(), QStringLiteral("frmVorrel"));
    QCOMPARE(window.windowTitle(), QStringLiteral("[No file]"));
    QCOMPARE(window.size(), QSize(Twips(3900), Twips(300)));
    // The window has a fixed size because its minimum and maximum are equal.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    Child<QPushButton>(&window, "cmdFiles")->setFocus();
    QStringList order;
    // Seven steps over six buttons: the repeated cmdFiles at the end shows that Tab wraps from
    // Paste back to File.
    for (int i = 0; i < 7; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
        (QStringList{ "cmdFiles", "cmdView", "cmdCreatePage", "cmdQuit", "cmdHelp", "cmdPaste",
            "cmdFiles" }));
    // The Help menu is never a menu bar: only a popup of "&?".
    QMenu *menu = window.helpMenu();
    QCOMPARE(menu->objectName(), QStringLiteral("mnuhelp"));
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->objectName() + QLatin1Char('=') + action->text();
    QCOMPARE(items,
        (QStringList{ "mnuHelpHelp=&Help", "mnuHelpSep1=", "mnuHelpAbout=&About URL Vorrel 95",
            "mnuhelpsep3=", "mnuAlwaysOntop=Always on &top",
            "mnuhelpsep4=", "mnuTakeBack=Take back last capture" }));
}

void TestShellWindows::captionAndViewFollowCurrentFile()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.setCaption(QStringLiteral("NEWS"));
    QCOMPARE(window.windowTitle(), QStringLiteral("NEWS"));
    auto *view = Child<QPushButton>(&window, "cmdView");
    QVERIFY(view->isEnabled());
    // The button is disabled by hand first, so the check that follows proves enableView turns it
    // back on.
    view->setEnabled(false);
    window.enableView();
    QVERIFY(view->isEnabled());
}

// After init there is no current file, so each button should answer with one message and open no
// window.
void TestShellWindows::pasteViewAndCreateRefusedWithoutFile()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    // A non-empty clipboard makes sure the paste is refused for the missing file, not for an empty
    // clipboard.
    m_ui.clipboard = QStringLiteral("http://a.example/");
    Child<QPushButton>(&window, "cmdPaste")->click();
    Child<QPushButton>(&window, "cmdView")->click();
    Child<QPushButton>(&window, "cmdCreatePage")->click();
    // Each says why and opens nothing.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_ui.messages.size(), 3);
    QVERIFY(m_ui.messages.at(0).text.startsWith(
        QStringLiteral("Unable to paste. No file has been selected")));
    QVERIFY(m_ui.messages.at(1).text.startsWith(
        QStringLiteral("No file has been selected, so there is nothing to view.")));
    QVERIFY(m_ui.messages.at(2).text.startsWith(
        QStringLiteral("No file has been selected, so a Web page cannot be created.")));

    // A current file without entries: View would open, Create says the file is empty.
    m_state.currentFileName = QStringLiteral("/d/EMPTY.URL");
    // A single bare line break counts as no entries: Create refuses, and the message quotes the
    // file name.
    m_state.currentFileText = QStringLiteral("\r\n");
    Child<QPushButton>(&window, "cmdCreatePage")->click();
    QCOMPARE(m_ui.messages.size(), 4);
    QCOMPARE(m_ui.lastMessage().text,
        QStringLiteral("URL file, \"/d/EMPTY.URL\", is empty. Can't create an HTML page."));
}

void TestShellWindows::buttonsOpenTheirWindows()
{
    // A data folder of the test's own: with none, the list window would make one in the
    // working folder, which tests running beside this one share.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    m_state.programDirectory = folder.path() + QLatin1Char('/');
    m_state.dataDirectory = m_state.programDirectory + QStringLiteral("DATA/");
    QVERIFY(QDir().mkpath(m_state.dataDirectory + QStringLiteral("REMOVED")));
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));

    // Closes the window the button opens as soon as it is open, however long that takes.
    const auto opened = [&](const char *button) {
        QString name;
        QTimer poll;
        poll.setInterval(10);
        // A click runs the opened window modally and returns only when that window closes, so the
        // check must come from this timer running inside that loop.
        connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                poll.stop();
                name = modal->objectName();
                modal->close();
            }
        });
        poll.start();
        Child<QPushButton>(&window, button)->click();
        // If no modal appeared, name stays empty and the comparison fails. Stopping the timer here
        // keeps it from catching a later window.
        poll.stop();
        return name;
    };
    QCOMPARE(opened("cmdFiles"), QStringLiteral("frmFileList"));
    // Giving the window a caption and a current file allows View and Create, which refuse without
    // a file.
    window.setCaption(QStringLiteral("NEWS"));
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("NEWS.URL");
    // A file without entries can still be viewed.
    m_state.currentFileText = QStringLiteral("\r\n");
    QCOMPARE(opened("cmdView"), QStringLiteral("frmFileDisplay"));
    // One entry line gives Create something to build a page from.
    m_state.currentFileText = QStringLiteral("http://a/,A\r\n");
    QCOMPARE(opened("cmdCreatePage"), QStringLiteral("frmAutoPageCreate"));
    // None of the three buttons may have produced a message; any texts it did produce are joined
    // into the failure report.
    QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.messageTexts().join(QStringLiteral(" | "))));
}

void TestShellWindows::enterOnFocusedButtonClicks()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
    auto *view = Child<QPushButton>(&window, "cmdView");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    // With no current file, each activation of View adds one refusal: Return brings the count to 1
    // and Space brings it to 2.
    QCOMPARE(m_ui.messages.size(), 1);
    QTest::keyClick(view, Qt::Key_Space);
    QCOMPARE(m_ui.messages.size(), 2);
}

void TestShellWindows::helpButtonFromKeyboard_data()
{
    // The key and its modifiers are stored as int in the data table and cast back after QFETCH.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Alt+?") << int(Qt::Key_Question) << int(Qt::AltModifier);
}

// The "?" menu is reached without a mouse: the focused "?" button opens it under itself.
void TestShellWindows::helpButtonFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    auto *help = Child<QPushButton>(&window, "cmdHelp");
    help->setFocus();
    // The menu runs its own loop: look at it and close it from inside.
    int shown = 0;
    QPoint at;
    QTimer watcher;
    // The window is the context object, so the lambda runs inside the menu's own loop while the
    // menu is open.
    connect(&watcher, &QTimer::timeout, &window, [&] {
        if (window.helpMenu()->isVisible()) {
            ++shown;
            at = window.helpMenu()->pos();
            window.helpMenu()->close();
        }
    });
    watcher.start(10);
    QTest::keyClick(help, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(shown, 1);
    // The menu's top-left must be the button's bottom-left corner, in global coordinates.
    QCOMPARE(at, help->mapToGlobal(QPoint(0, help->height())));
    // Once: the key opened one menu, not one for the key and one for the button.
    QTest::qWait(200);
    QCOMPARE(shown, 1);
}

void TestShellWindows::f1OpensHelp()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    // No help window exists until one is requested.
    QVERIFY(!window.help().window());
    // F1 goes to whichever widget has focus, which shows the key is handled by the whole window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QTRY_VERIFY(window.help().window() && window.help().window()->isVisible());
    QCOMPARE(window.help().window()->browser()->source(), HelpWindow::ContentsPage());
    // quit removes the help window so it does not outlive this case.
    window.help().quit();
}

void TestShellWindows::helpButtonOpensMenuOnMouseRelease_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<qint16>("alwaysOnTop");
    // The rows pair a mouse button with an on-top value, so each button and both states of the
    // menu's check mark are covered.
    QTest::newRow("left, not on top") << Qt::LeftButton << qint16(0);
    QTest::newRow("right, on top") << Qt::RightButton << qint16(-1);
}

void TestShellWindows::helpButtonOpensMenuOnMouseRelease()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(qint16, alwaysOnTop);
    m_state.alwaysOnTop = alwaysOnTop;
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
    auto *help = Child<QPushButton>(&window, "cmdHelp");
    auto *onTop = window.findChild<QAction *>(QStringLiteral("mnuAlwaysOntop"));
    // A press alone opens nothing; the menu waits for the release.
    QTest::mousePress(help, button);
    QVERIFY(!window.helpMenu()->isVisible());
    // The menu runs its own loop: look at it and close it from inside.
    bool shown = false;
    bool checked = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, &window, [&] {
        if (window.helpMenu()->isVisible()) {
            shown = true;
            // The check mark is read while the menu is shown, so it reflects the on-top value at
            // the moment the menu opens.
            checked = onTop->isChecked();
            window.helpMenu()->close();
        }
    });
    watcher.start(10);
    QTest::mouseRelease(help, button);
    QTRY_VERIFY(shown);
    // An on-top value of -1 must show as checked, and 0 as unchecked.
    QCOMPARE(checked, alwaysOnTop != 0);
}

void TestShellWindows::alwaysOnTopTwiceKeepsGeometry()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    // The window is moved before it is shown, so its geometry has a known starting point.
    window.move(300, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
    const QRect before = window.geometry();
    auto *onTop = window.findChild<QAction *>(QStringLiteral("mnuAlwaysOntop"));
    // The first trigger sets -1 and the stay-on-top flag. Changing window flags hides a visible Qt
    // window, so the checks that follow show it is shown again at the same geometry.
    onTop->trigger();
    QCOMPARE(m_state.alwaysOnTop, qint16(-1));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window.geometry(), before);
    QVERIFY(window.isVisible());
    onTop->trigger();
    // The second trigger returns the value to 0, clears the flag, and again keeps the geometry.
    QCOMPARE(m_state.alwaysOnTop, qint16(0));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window.geometry(), before);
    QVERIFY(window.isVisible());
}

void TestShellWindows::activationPutsFocusOnPaste()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    auto *paste = Child<QPushButton>(&window, "cmdPaste");
    // Focus is put on Quit, so Paste having focus at the end can only come from the window being
    // activated.
    Child<QPushButton>(&window, "cmdQuit")->setFocus();
    QVERIFY(!paste->hasFocus());
    // The window is moved while active, so the position stored on deactivation is this new one.
    window.move(120, 45);
    // Another window takes the focus: ours remembers where it is. When ours is active
    // again, Paste has the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other, WaitLimitMs));
    // Positions are stored as twips of the frame's top-left corner. At 96 dpi a pixel is 1440/96 =
    // 15 twips, so a frame at x = 120 gives 1800.
    const double twipsPerPixel = 1440.0 / ScreenDotsPerInch(&window);
    QCOMPARE(m_state.windowLeftText.toDouble(), window.frameGeometry().x() * twipsPerPixel);
    QCOMPARE(m_state.windowTopText.toDouble(), window.frameGeometry().y() * twipsPerPixel);
    // An empty text would convert to 0 and could match a frame at 0, so emptiness is checked
    // separately.
    QVERIFY(!m_state.windowLeftText.isEmpty());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    QVERIFY(paste->hasFocus());
}

void TestShellWindows::closingWritesSettingsAndClosesHelp()
{
    // Values that differ from the defaults make the values read back prove they were written.
    m_state.alwaysOnTop = -1;
    m_state.currentFileName = QStringLiteral("/d/NEWS.URL");
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    QSignalSpy ended(&window, &MainWindow::shutDown);
    window.move(150, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
    // The help window is opened so the case can show that Quit closes it too.
    ShowHelpContents(window.help());
    // A QPointer becomes null when its window is deleted, so the later !help check means the
    // window was destroyed, not only hidden.
    QPointer<HelpWindow> help = window.help().window();
    QVERIFY(help && help->isVisible());

    Child<QPushButton>(&window, "cmdQuit")->click();
    QVERIFY(!window.isVisible());
    // Quit must emit shutDown exactly once.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!help);
    // A fresh backend reads what the closing window wrote to the file.
    SettingsBackend reread;
    QCOMPARE(reread.read(QStringLiteral("Always on top")), QStringLiteral("-1"));
    QCOMPARE(reread.read(QStringLiteral("File Name")), QStringLiteral("/d/NEWS.URL"));
    const double twipsPerPixel = 1440.0 / ScreenDotsPerInch(&window);
    QCOMPARE(reread.read(QStringLiteral("Window Left")).toDouble(),
        window.frameGeometry().x() * twipsPerPixel);
    QCOMPARE(reread.read(QStringLiteral("Window Top")).toDouble(),
        window.frameGeometry().y() * twipsPerPixel);
}

// Two sessions of the real windows, as two starts of the program: what is typed in the
// viewer in the first (characters no 8-bit code page holds) is what the viewer shows in
// the second, and the file holds it as UTF-8.
void TestShellWindows::viewerAfterARestartShowsWhatWasTyped()
{
    QTemporaryDir programDirectory;
    // Each call acts as one program start: a new state, the real QtUserInterface, a store over the
    // shared settings file, LoadSettings before the window, then start, View, and finally Quit,
    // which saves the settings for the next call.
    const auto session = [&](const std::function<void(QPlainTextEdit *)> &inViewer) {
        AppState state;
        state.programDirectory = programDirectory.path() + QLatin1Char('/');
        QtUserInterface ui;
        SettingsBackend store;
        LoadSettings(state, store);
        MainWindow window(state, ui, store);
        window.start();
        QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
        bool viewed = false;
        // Queued so it runs inside the viewer's modal loop that the View click starts; the QTRY
        // inside waits until that viewer is active.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QWidget *viewer = QApplication::activeModalWidget();
            QCOMPARE(viewer->objectName(), QStringLiteral("frmFileDisplay"));
            inViewer(Child<QPlainTextEdit>(viewer, "Text1"));
            // The viewer is closed through its own mnuClose action, not through close().
            viewer->findChild<QAction *>(QStringLiteral("mnuClose"))->trigger();
            viewed = true;
        });
        Child<QPushButton>(&window, "cmdView")->click();
        // viewed being true shows the queued lambda ran before the View click returned.
        QVERIFY(viewed);
        Child<QPushButton>(&window, "cmdQuit")->click();
    };

    // The first start makes the data folder; the subject file is made current there.
    {
        AppState state;
        state.programDirectory = programDirectory.path() + QLatin1Char('/');
        // This creates the data folder that SubjectFilePath and the later sessions rely on.
        EnsureDataDirectories(state);
        state.currentFileName = SubjectFilePath(state, QStringLiteral("news"));
        SettingsBackend store;
        // Saving the settings makes this subject file current when the first session calls
        // LoadSettings.
        QVERIFY(SaveSettings(state, store));
        QFile file(state.currentFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("http://a/,A\r\n");
    }
    session([](QPlainTextEdit *text) {
        text->moveCursor(QTextCursor::End);
        // Each character is sent as its own key event carrying its text, with Key_unknown as the
        // key code.
        for (const QChar c : QStringLiteral("http://b/,\u65E5\u672C"))
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
    });
    QString shown;
    session([&shown](QPlainTextEdit *text) { shown = text->toPlainText(); });
    // The viewer shows \n where the file holds CRLF, and the typed line ends with a line break
    // like the first line.
    QCOMPARE(shown, QStringLiteral("http://a/,A\nhttp://b/,\u65E5\u672C\n"));

    QFile file(programDirectory.filePath(QStringLiteral("DATA/NEWS.URL")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // On disk each line ends in CRLF, and the two typed characters appear as their three-byte
    // UTF-8 forms.
    QCOMPARE(file.readAll(), QByteArray("http://a/,A\r\nhttp://b/,\xE6\x97\xA5\xE6\x9C\xAC\r\n"));
}

void TestShellWindows::helpOpensAtContents()
{
    // The engine is used on its own here, with no main window around it.
    HelpEngine engine;
    ShowHelpContents(engine);
    HelpWindow *help = engine.window();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->browser()->source(), HelpWindow::ContentsPage());
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Contents")));
    // Away to another page and back to the contents on the next request.
    help->browser()->setSource(QUrl(QStringLiteral("qrc:/help/capture.html")));
    ShowHelpContents(engine);
    // The second request reuses the same window instead of opening another.
    QCOMPARE(engine.window(), help);
    QCOMPARE(help->browser()->source(), HelpWindow::ContentsPage());
    engine.quit();
    QVERIFY(!engine.window());
}

void TestShellWindows::escapeClosesHelp()
{
    HelpEngine engine;
    ShowHelpContents(engine);
    HelpWindow *help = engine.window();
    // The test waits until the window is active, so the Esc key reaches it.
    QVERIFY(QTest::qWaitForWindowActive(help, WaitLimitMs));
    QTest::keyClick(help->browser(), Qt::Key_Escape);
    QTRY_VERIFY(!help->isVisible());
}

void TestShellWindows::pasteFromCommandOverOpenWindows_data()
{
    // Each row gives how to open a window, that window's object name, and whether a capture dialog
    // should open on top of it.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("captureOnTop");
    // Find Links has no button; the "find" row opens it with Ctrl+F.
    QTest::newRow("Find Links") << "find"
                                << "frmFindLinks" << true;
    QTest::newRow("the list window") << "cmdFiles"
                                     << "frmFileList" << true;
    QTest::newRow("the viewer") << "cmdView"
                                << "frmFileDisplay" << false;
    QTest::newRow("the page creator") << "cmdCreatePage"
                                      << "frmAutoPageCreate" << false;
}

// "vorrel --paste" (the bus's Paste) with another window of the program open: over a window
// the user looks things up in, the capture dialog opens on top of it, and a burst of
// further pastes meanwhile stacks no second dialog and files nothing; over a window with
// work to finish, that window stays in front and the user is told so in one line.
void TestShellWindows::pasteFromCommandOverOpenWindows()
{
    QFETCH(QString, button);
    QFETCH(QString, open);
    QFETCH(bool, captureOnTop);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    m_state.programDirectory = folder.path() + QLatin1Char('/');
    m_state.dataDirectory = m_state.programDirectory + QStringLiteral("DATA/");
    QVERIFY(QDir().mkpath(m_state.dataDirectory + QStringLiteral("REMOVED")));
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("NEWS.URL");
    {
        QFile file(m_state.currentFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("http://a.example/,A\r\n");
    }
    // This loads the file just written into m_state, so the window starts with one entry.
    LoadCurrentFile(m_state, m_ui);
    // Find Links gets an empty LinkIndex.
    m_state.linkIndex = std::make_shared<LinkIndex>();
    m_ui.clipboard = QStringLiteral("http://p.example/\n");
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.setCaption(QStringLiteral("NEWS"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));

    QString openSeen, captureParent;
    // -1 means the capture dialog was never seen; 0 and up are counts taken during the burst.
    int dialogsAfterBurst = -1;
    bool stillOpen = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Second phase, with the capture dialog up: ten more pastes arrive from inside its loop,
        // then every visible CaptureDialog among the top-level widgets is counted. The dialog is
        // then rejected, so nothing is filed.
        if (auto *capture = qobject_cast<CaptureDialog *>(modal)) {
            poll.stop();
            // This records the object name of the dialog's parent, or an empty string when it has
            // none.
            captureParent = capture->parentWidget() ? capture->parentWidget()->objectName() : "";
            for (int i = 0; i < 10; ++i)
                window.pasteFromCommand();
            dialogsAfterBurst = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                dialogsAfterBurst += qobject_cast<CaptureDialog *>(w) && w->isVisible() ? 1 : 0;
            capture->reject();
            return;
        }
        // First phase: the window under test has opened, and it is seen only once.
        if (openSeen.isEmpty() && modal->objectName() == open) {
            openSeen = modal->objectName();
            // From outside this timer's own call, which does not come again while it runs.
            QTimer::singleShot(0, modal, [&, modal] {
                window.pasteFromCommand();
                // The capture dialog, if any, has come and gone: the window is still open.
                stillOpen = QApplication::activeModalWidget() == modal;
                poll.stop();
                modal->close();
            });
        }
    });
    poll.start();
    if (button == QLatin1String("find"))
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    else
        Child<QPushButton>(&window, qPrintable(button))->click();
    // The click returns only after the opened window has closed, so every check below runs after
    // both phases.
    poll.stop();
    QCOMPARE(openSeen, open);
    QVERIFY(stillOpen);
    QFile file(m_state.currentFileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is unchanged, so none of the pastes filed anything in either branch.
    QCOMPARE(file.readAll(), QByteArray("http://a.example/,A\r\n"));
    if (captureOnTop) {
        QCOMPARE(captureParent, open);
        QCOMPARE(dialogsAfterBurst, 1);
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.messageTexts().join(" | ")));
    } else {
        QVERIFY(captureParent.isEmpty());
        QCOMPARE(m_ui.messageTexts().size(), 1);
        QVERIFY2(m_ui.lastMessage().text.startsWith(QStringLiteral("Finish with the window \"")),
            qPrintable(m_ui.lastMessage().text));
        // The message must fit on one line.
        QVERIFY(!m_ui.lastMessage().text.contains(QLatin1Char('\n')));
    }
}

// A burst of pastes on the bus while only the bar is open: the pastes that arrive while
// the bar comes forward belong to the first, so one capture dialog opens and, once the
// user cancels it, no other follows.
void TestShellWindows::pasteBurstOverTheBarShowsOneCaptureDialog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Here the data folder is the temporary folder itself, with no program directory.
    m_state.dataDirectory = folder.path() + QLatin1Char('/');
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("NEWS.URL");
    {
        QFile file(m_state.currentFileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("http://a.example/,A\r\n");
    }
    LoadCurrentFile(m_state, m_ui);
    m_ui.clipboard = QStringLiteral("http://p.example/\n");
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));

    QSet<QWidget *> dialogsSeen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        // Every capture dialog seen is recorded and rejected at once, so the next queued paste
        // meets no open dialog.
        if (auto *capture = qobject_cast<CaptureDialog *>(QApplication::activeModalWidget())) {
            dialogsSeen.insert(capture);
            capture->reject();
        }
    });
    poll.start();
    // As the bus hands them over: each a call of its own from the event loop.
    for (int i = 0; i < 10; ++i)
        QMetaObject::invokeMethod(
            &window, [&window] { window.pasteFromCommand(); }, Qt::QueuedConnection);
    QTRY_COMPARE(dialogsSeen.size(), 1);
    // Any paste still queued has had its turn, and opened nothing more.
    QTest::qWait(300);
    poll.stop();
    QCOMPARE(dialogsSeen.size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QFile file(m_state.currentFileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is unchanged because the single dialog was rejected.
    QCOMPARE(file.readAll(), QByteArray("http://a.example/,A\r\n"));
}

void TestShellWindows::pasteFromCommandAfterShutdownDoesNothing()
{
    SettingsBackend store;
    MainWindow window(m_state, m_ui, store);
    // The current file and clipboard are set after the window is built, so only the shutdown can
    // stop the paste.
    m_state.currentFileName = QStringLiteral("/nowhere/NEWS.URL");
    m_ui.clipboard = QStringLiteral("http://p.example/");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, WaitLimitMs));
    // close shuts the window down; the paste that follows must neither show it again, open a
    // dialog, nor send a message.
    window.close();
    QVERIFY(!window.isVisible());
    window.pasteFromCommand();
    QVERIFY(!window.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_ui.messages.isEmpty());
}

void TestShellWindows::helpPagesLinkOnlyToPagesThatExist()
{
    // The names come from the help resource folder, and only the .html files are listed.
    const QStringList pages
        = QDir(QStringLiteral(":/help")).entryList({ QStringLiteral("*.html") });
    QVERIFY(pages.contains(QStringLiteral("index.html")));
    QVERIFY(pages.size() >= 5);
    // The capture stops at a quote or '#', so "capture.html#top" is checked as "capture.html", and
    // a bare "#top" link does not match at all.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    for (const QString &page : pages) {
        QFile file(QStringLiteral(":/help/") + page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Targets are compared as plain file names in :/help, so a link into another folder or
            // to an outside URL fails here.
            QVERIFY2(pages.contains(target), qPrintable(page + QStringLiteral(" -> ") + target));
        }
    }
}

// QTEST_MAIN creates the QApplication and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestShellWindows)
#include "tst_shellwindows.moc"
