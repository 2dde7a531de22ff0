// The Find Links window on real widgets (offscreen), driven through its objectNames: the
// results follow the typing, Enter and a double click send the URL to the browser, "Use
// this file" makes the subject file current, Esc closes; and the two ways to open it.

#include "../subjects/modalhelper.h"
#include "childcontrol.h"
#include "common/appstate.h"
#include "find/findwindow.h"
#include "find/linkindex.h"
#include "find/linkindexupdate.h"
#include "platform/browserconversation.h"
#include "platform/settingsbackend.h"
#include "recordingconversation.h"
#include "scripteduserinterface.h"
#include "shell/filelistrequests.h"
#include "shell/mainwindow.h"
#include "subjects/datadirectory.h"
#include "subjects/filelistwindow.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList Rows(QWidget *window)
{
    QAbstractItemModel *model = Child<QAbstractItemView>(window, "lstLinks")->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestFindWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void resultsFollowTyping();
    void enterAndDoubleClickBrowse();
    void useThisFileMakesItCurrent();
    void escapeCloses();
    void controlsAndTabOrder();
    void capturesMeanwhileAreFound();
    void manyFilesAreReadBehindTheWindow();
    void openedFromMainWindowAndFileList();

private:
    void write(const QString &name, const QByteArray &content);
    std::unique_ptr<QTemporaryDir> m_dir;
    AppState m_state;
    ScriptedUserInterface m_ui;
    QStringList m_browser;
};

void TestFindWindow::write(const QString &name, const QByteArray &content)
{
    QFile file(m_state.dataDirectory + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void TestFindWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_state = AppState();
    m_state.programDirectory = m_dir->path() + QLatin1Char('/');
    m_state.dataDirectory = m_dir->path() + QStringLiteral("/DATA/");
    m_state.browserPath = QStringLiteral("/usr/bin/testbrowser");
    QDir().mkpath(m_state.dataDirectory);
    m_ui = ScriptedUserInterface();
    m_browser.clear();
    write(QStringLiteral("NEWS.URL"),
        "http://bbc.co.uk/news,World news\r\nhttp://example.com/cafe,Caf\xc3\xa9 reviews\r\n");
    write(QStringLiteral("SPORT.URL"), "http://sport.example/,Sport news\r\n");
}

void TestFindWindow::resultsFollowTyping()
{
    FindWindow window(m_state, m_ui);
    window.show();
    auto *box = Child<QLineEdit>(&window, "txtFind");
    auto *count = Child<QLabel>(&window, "lblCount");
    QCOMPARE(Rows(&window), QStringList());
    QCOMPARE(count->text(), QString());
    QTest::keyClicks(box, QStringLiteral("NEWS"));
    QCOMPARE(Rows(&window),
        (QStringList{
            "NEWS|World news|http://bbc.co.uk/news", "SPORT|Sport news|http://sport.example/" }));
    QCOMPARE(count->text(), QStringLiteral("2 links found"));
    QTest::keyClicks(box, QStringLiteral(" world"));
    QCOMPARE(Rows(&window), QStringList{ "NEWS|World news|http://bbc.co.uk/news" });
    QCOMPARE(count->text(), QStringLiteral("1 link found"));
    QTest::keyClicks(box, QStringLiteral("x"));
    QCOMPARE(Rows(&window), QStringList());
    QCOMPARE(count->text(), QStringLiteral("No links found"));
    QVERIFY(!Child<QPushButton>(&window, "cmdBrowse")->isEnabled());
    box->setText(QString::fromUtf8("CAF\xc3\x89"));
    QCOMPARE(Rows(&window),
        QStringList{ QString::fromUtf8("NEWS|Caf\xc3\xa9 reviews|http://example.com/cafe") });
    QVERIFY(m_ui.messages.isEmpty());
}

void TestFindWindow::enterAndDoubleClickBrowse()
{
    FindWindow window(m_state, m_ui);
    window.setConversation(std::make_unique<RecordingConversation>(&m_browser));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    auto *box = Child<QLineEdit>(&window, "txtFind");
    QTest::keyClicks(box, QStringLiteral("news"));
    // Down in the search box walks the results; Enter shows the current one.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(window.isVisible());
    QCOMPARE(m_browser,
        (QStringList{ "WWW_Activate", "0xFFFFFFFF,0", "WWW_OpenURL",
            "http://sport.example/,,0xFFFFFFFF,0x3" }));
    m_browser.clear();
    auto *view = Child<QAbstractItemView>(&window, "lstLinks");
    const QRect first = view->visualRect(view->model()->index(0, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(m_browser.value(3), QStringLiteral("http://bbc.co.uk/news,,0xFFFFFFFF,0x3"));
    QCOMPARE(m_browser.size(), 4); // once, not twice
    QVERIFY(m_ui.messages.isEmpty());
}

void TestFindWindow::useThisFileMakesItCurrent()
{
    FindWindow window(m_state, m_ui);
    window.show();
    QTest::keyClicks(Child<QLineEdit>(&window, "txtFind"), QStringLiteral("sport"));
    Child<QPushButton>(&window, "cmdUseFile")->click();
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(m_state.currentFileName, SubjectFilePath(m_state, QStringLiteral("SPORT")));
    QCOMPARE(m_state.currentFileText, QStringLiteral("http://sport.example/,Sport news\r\n"));
    QCOMPARE(m_ui.titles.value(m_ui.titles.size() - 1), QStringLiteral("SPORT"));
}

void TestFindWindow::escapeCloses()
{
    FindWindow window(m_state, m_ui);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    auto *box = Child<QLineEdit>(&window, "txtFind");
    QTest::keyClicks(box, QStringLiteral("news"));
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
    QVERIFY(m_state.currentFileName.isEmpty());
}

void TestFindWindow::controlsAndTabOrder()
{
    FindWindow window(m_state, m_ui);
    QCOMPARE(window.objectName(), QStringLiteral("frmFindLinks"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Find Links"));
    QCOMPARE(Child<QPushButton>(&window, "cmdBrowse")->text(), QStringLiteral("&Browse URL"));
    QCOMPARE(Child<QPushButton>(&window, "cmdUseFile")->text(), QStringLiteral("&Use this file"));
    QCOMPARE(Child<QPushButton>(&window, "cmdClose")->text(), QStringLiteral("&Close"));
    QCOMPARE(Child<QLabel>(&window, "lblFind")->buddy(), Child<QLineEdit>(&window, "txtFind"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window, WaitLimitMs));
    QTest::keyClicks(Child<QLineEdit>(&window, "txtFind"), QStringLiteral("news"));
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
        (QStringList{ "txtFind", "lstLinks", "cmdBrowse", "cmdUseFile", "cmdClose", "txtFind" }));
}

void TestFindWindow::capturesMeanwhileAreFound()
{
    {
        FindWindow window(m_state, m_ui);
        QTest::keyClicks(Child<QLineEdit>(&window, "txtFind"), QStringLiteral("fresh"));
        QCOMPARE(Rows(&window), QStringList());
    }
    QVERIFY(m_state.linkIndex);
    const int read = m_state.linkIndex->filesRead();
    write(
        QStringLiteral("SPORT.URL"), "http://sport.example/,Sport news\r\nhttp://f/,Fresh\r\n\r\n");
    FindWindow window(m_state, m_ui);
    QTest::keyClicks(Child<QLineEdit>(&window, "txtFind"), QStringLiteral("fresh"));
    QCOMPARE(Rows(&window), QStringList{ "SPORT|Fresh|http://f/" });
    // Only the changed file was read again.
    QCOMPARE(m_state.linkIndex->filesRead(), read + 1);
}

// More to read than a window may wait for: the window is there at once, says that it is
// reading, takes what is typed meanwhile, and shows its hits when the reading is done.
void TestFindWindow::manyFilesAreReadBehindTheWindow()
{
    QByteArray filler;
    while (filler.size() <= LinkIndexReadAtOnce)
        filler += "http://filler.example/page,Filler text of some length\r\n";
    write(QStringLiteral("BIG.URL"), filler);
    FindWindow window(m_state, m_ui);
    window.show();
    auto *count = Child<QLabel>(&window, "lblCount");
    QCOMPARE(count->text(), QStringLiteral("Reading the subject files..."));
    QVERIFY(!Child<QPushButton>(&window, "cmdBrowse")->isEnabled());
    QVERIFY(!Child<QPushButton>(&window, "cmdUseFile")->isEnabled());
    QTest::keyClicks(Child<QLineEdit>(&window, "txtFind"), QStringLiteral("sport"));
    QTRY_COMPARE(Rows(&window), QStringList{ "SPORT|Sport news|http://sport.example/" });
    QCOMPARE(count->text(), QStringLiteral("1 link found"));
    QVERIFY(m_ui.messages.isEmpty());

    // Kept: the next window has the links at once.
    FindWindow again(m_state, m_ui);
    QTest::keyClicks(Child<QLineEdit>(&again, "txtFind"), QStringLiteral("filler"));
    QCOMPARE(Rows(&again).size(), qsizetype(m_state.linkIndex->entryCount() - 3));
}

void TestFindWindow::openedFromMainWindowAndFileList()
{
    SettingsBackend store;
    MainWindow main(m_state, m_ui, store);
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main, WaitLimitMs));
    QString seen;
    WhenModalShown([&](QWidget *modal) {
        seen = modal->objectName();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyClick(&main, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(seen, QStringLiteral("frmFindLinks"));

    FileListWindow list(m_state, m_ui, &main);
    ConnectFileListRequests(list, m_state, m_ui);
    QAction *item = list.findChild<QAction *>(QStringLiteral("mnuFind"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("&FIND..."));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    list.show();
    QVERIFY(QTest::qWaitForWindowActive(&list, WaitLimitMs));
    seen.clear();
    WhenModalShown([&](QWidget *modal) {
        seen = modal->objectName() + QLatin1Char('/') + modal->parentWidget()->objectName();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyClick(&list, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(seen, QStringLiteral("frmFindLinks/frmFileList"));
}

QTEST_MAIN(TestFindWindow)
#include "tst_findwindow.moc"
