// The capture dialog's title suggestion, taking back a capture, and the Check Links
// window, on real widgets (offscreen) against a server of the test's own on 127.0.0.1.

#include "capture/capture.h"
#include "capture/capturedialog.h"
#include "capture/capturesteps.h"
#include "capture/takeback.h"
#include "childcontrol.h"
#include "common/appstate.h"
#include "common/common.h"
#include "filebytes.h"
#include "localhttpserver.h"
#include "scripteduserinterface.h"
#include "subjects/datadirectory.h"
#include "web/deadlinks.h"
#include "web/linkcheckwindow.h"
#include "web/titlefetch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
using Response = LocalHttpServer::Response;
}

// Each test opens real dialogs or windows; init gives every test a fresh DATA folder holding NEWS
// and SPORT, a new state and a new scripted user interface.
class TestWebWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleSuggested();
    void titleAfterTypingDropped();
    void switchedOffSendsNothing();
    void checkBoxTurnsItOffAndOn();
    void notAWebAddressSendsNothing();
    void takeBack_data();
    void takeBack();
    void takeBackCancelledLeavesTheEntry();
    void takeBackWhenLineGone_data();
    void takeBackWhenLineGone();
    void takeBackNeverThroughALink();
    void takeBackReopensDialog();
    void checkWindowRetiresChosenLinks();
    void checkWindowOffline();
    void checkAllLinksTellsUnreadFilesOnce();
    void checkWindowShowsTheReason();
    void checkWindowKeepsItsLayout();

private:
    // dataDirectory ends with a slash (see init), so a file name is appended directly.
    QString data(const QString &name) const { return m_state.dataDirectory + name; }
    std::unique_ptr<CaptureDialog> openDialog(const QString &url);

    // Shared across tests; init resets its requests and connections so each test counts only its
    // own.
    LocalHttpServer m_server;
    QTemporaryDir m_dir;
    AppState m_state;
    // Its messages list records what the code told the user, and answers queued on it reply to the
    // questions asked, in order.
    ScriptedUserInterface m_ui;
};

void TestWebWindows::initTestCase()
{
    // Cleared so the proxy variables in the environment cannot send the dialogs' requests
    // elsewhere.
    ClearProxyVariables();
    QVERIFY(m_server.listen());
    m_server.route("/page", LocalHttpServer::Page("<title>The page &amp; its title</title>"));
    Response late = LocalHttpServer::Page("<title>Late title</title>");
    // 400 ms late, so a test can type or untick the box while the page is still on its way.
    late.delayMs = 400;
    m_server.route("/late", late);
    Response gone = LocalHttpServer::Page("<title>Gone</title>");
    gone.status = 404;
    m_server.route("/gone", gone);
}

void TestWebWindows::init()
{
    QVERIFY(m_dir.isValid());
    // removeRecursively deletes the whole temporary folder, and mkpath makes it again with an
    // empty DATA inside, so no file from an earlier test is left.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/DATA")));
    m_state = AppState();
    m_ui = ScriptedUserInterface();
    m_state.dataDirectory = m_dir.path() + QStringLiteral("/DATA/");
    m_state.dateTimeOption = 2;
    // -1 means suggestion on: checkBoxTurnsItOffAndOn expects -1 when the box is ticked and 0 when
    // it is not.
    m_state.suggestPageTitle = -1;
    // NEWS starts with one entry and SPORT empty; the expected file bytes in the tests build on
    // exactly these.
    Write(data(QStringLiteral("NEWS.URL")), "http://old.example/,Old\r\n");
    Write(data(QStringLiteral("SPORT.URL")), "");
    m_state.currentFileName = data(QStringLiteral("NEWS.URL"));
    LoadCurrentFile(m_state, m_ui);
    // Reset after LoadCurrentFile, so the counts show only what the test itself causes.
    m_server.requests.clear();
    m_server.connections = 0;
}

void TestWebWindows::cleanup()
{
    // A dialog left open by a failed check would block the next test, so every modal widget is
    // closed.
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

std::unique_ptr<CaptureDialog> TestWebWindows::openDialog(const QString &url)
{
    // URL and text are both the address; with suggestion off, switchedOffSendsNothing still
    // expects an empty description box.
    m_state.captureUrl = url;
    m_state.captureText = url;
    auto dialog = std::make_unique<CaptureDialog>(m_state, m_ui);
    dialog->show();
    return dialog;
}

void TestWebWindows::titleSuggested()
{
    auto d = openDialog(m_server.url(QStringLiteral("/page")));
    auto *text = Child<QPlainTextEdit>(d.get(), "Text1");
    // QTRY_COMPARE polls until the fetched title has replaced the text, with &amp; already
    // decoded.
    QTRY_COMPARE(text->toPlainText(), QStringLiteral("The page & its title"));
    // Selected: what the user types replaces it.
    QCOMPARE(text->textCursor().selectedText(), QStringLiteral("The page & its title"));
    // Exactly one request: the title is fetched once, by GET.
    QCOMPARE(m_server.requests.size(), 1);
    QCOMPARE(m_server.requests.first().method, QByteArray("GET"));
    // No cookie or referrer goes along.
    QVERIFY(m_server.requests.first().header("Cookie").isEmpty());
    QVERIFY(m_server.requests.first().header("Referer").isEmpty());
    // Enter files it.
    QTest::keyClick(text, Qt::Key_Return);
    // Return in the description box accepts the dialog; FileCapture then writes the entry.
    QVERIFY(!d->isVisible());
    FileCapture(m_state, m_ui);
    // NEWS gains the URL and title after the old line, followed by a blank line.
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        "http://old.example/,Old\r\n" + m_server.url(QStringLiteral("/page")).toLatin1()
            + ",The page & its title\r\n\r\n");
}

void TestWebWindows::titleAfterTypingDropped()
{
    auto d = openDialog(m_server.url(QStringLiteral("/late")));
    auto *text = Child<QPlainTextEdit>(d.get(), "Text1");
    QTRY_COMPARE(m_server.requests.size(), 1);
    // Typed once the request has reached the server but before the /late reply, so the title
    // arrives after the user has written something.
    QTest::keyClicks(text, QStringLiteral("Mine"));
    // The dialog exposes its TitleFetch, so the test can wait for the very fetch it started.
    QSignalSpy finished(d->titleFetch(), &TitleFetch::finished);
    QVERIFY(finished.wait(WaitLimitMs));
    // 50 ms more lets any queued handling of the title run before the check.
    QTest::qWait(50);
    QCOMPARE(text->toPlainText(), QStringLiteral("Mine"));
}

void TestWebWindows::switchedOffSendsNothing()
{
    // Switched off before the dialog opens: no fetch object is made, and in half a second no
    // connection is opened.
    m_state.suggestPageTitle = 0;
    auto d = openDialog(m_server.url(QStringLiteral("/page")));
    QVERIFY(QTest::qWaitForWindowExposed(d.get(), WaitLimitMs));
    QTest::qWait(500);
    QCOMPARE(m_server.connections, 0);
    QCOMPARE(Child<QCheckBox>(d.get(), "chkSuggestTitle")->isChecked(), false);
    QCOMPARE(Child<QPlainTextEdit>(d.get(), "Text1")->toPlainText(), QString());
    QVERIFY(!d->titleFetch());
}

void TestWebWindows::checkBoxTurnsItOffAndOn()
{
    auto d = openDialog(m_server.url(QStringLiteral("/late")));
    auto *box = Child<QCheckBox>(d.get(), "chkSuggestTitle");
    // The & in the label marks p as the box's shortcut key.
    QCOMPARE(box->text(), QStringLiteral("Suggest the &page title"));
    QVERIFY(box->isChecked());
    QTRY_COMPARE(m_server.requests.size(), 1);
    // Off while the page is on its way: no title, and the choice is remembered.
    box->click();
    // The click writes the choice into m_state at once, as qint16 0.
    QCOMPARE(m_state.suggestPageTitle, qint16(0));
    // 700 ms is well past /late's 400 ms delay, so a title that was going to arrive would have.
    QTest::qWait(700);
    QCOMPARE(Child<QPlainTextEdit>(d.get(), "Text1")->toPlainText(), QString());
    // On again, with nothing typed: fetched now.
    box->click();
    // Ticked again with nothing typed: -1 is stored and a new fetch brings the title.
    QCOMPARE(m_state.suggestPageTitle, qint16(-1));
    QTRY_COMPARE(
        Child<QPlainTextEdit>(d.get(), "Text1")->toPlainText(), QStringLiteral("Late title"));
}

void TestWebWindows::notAWebAddressSendsNothing()
{
    // A failing page leaves the box alone, and addresses that are no web pages are not
    // asked for.
    auto gone = openDialog(m_server.url(QStringLiteral("/gone")));
    QSignalSpy finished(gone->titleFetch() ? gone->titleFetch() : nullptr, &TitleFetch::finished);
    // Waits until a fetch exists, has stopped running, and the server saw its request, so the 404
    // reply has been handled before the box is checked.
    QTRY_VERIFY(
        gone->titleFetch() && !gone->titleFetch()->isRunning() && !m_server.requests.isEmpty());
    QCOMPARE(Child<QPlainTextEdit>(gone.get(), "Text1")->toPlainText(), QString());
    gone.reset();
    // Reset once the /gone dialog is gone, so only the ftp dialog could add connections.
    m_server.connections = 0;
    // An ftp address: the dialog opens, but no request is sent.
    auto d = openDialog(QStringLiteral("ftp://127.0.0.1:%1/page").arg(m_server.port()));
    QVERIFY(QTest::qWaitForWindowExposed(d.get(), WaitLimitMs));
    QTest::qWait(300);
    QCOMPARE(m_server.connections, 0);
}

void TestWebWindows::takeBack_data()
{
    // before: an empty value leaves NEWS as FileCapture wrote it; otherwise it stands for NEWS as
    // another program left it.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("sport");
    // Filed, then the file as something else left it, the file chosen on OK, and NEWS and
    // SPORT afterwards. The bytes of every other line stay, Windows-1252 ones too.
    QTest::newRow("unchanged, moved to SPORT")
        << QByteArray() << "SPORT" << QByteArray("http://old.example/,Old\r\n\r\n")
        << QByteArray("\r\nhttp://n.example/,Filed\r\n\r\n");
    // Another program edited NEWS after filing: the edited and the added lines stay byte for byte,
    // only the filed line goes, and SPORT gets it after its leading blank line.
    QTest::newRow("lines added and edited since")
        << QByteArray("http://old.example/,Old "
                      "edited\r\nhttp://n.example/,Filed\r\nhttp://z.example/,Later\r\n")
        << "SPORT" << QByteArray("http://old.example/,Old edited\r\nhttp://z.example/,Later\r\n")
        << QByteArray("\r\nhttp://n.example/,Filed\r\n\r\n");
    // Two identical filed lines: the later one is removed, the earlier one stays.
    QTest::newRow("the same line twice: the last goes")
        << QByteArray(
               "http://n.example/,Filed\r\nhttp://x.example/,X\r\nhttp://n.example/,Filed\r\n")
        << "SPORT" << QByteArray("http://n.example/,Filed\r\nhttp://x.example/,X\r\n")
        << QByteArray("\r\nhttp://n.example/,Filed\r\n\r\n");
    // Chosen NEWS again: the line leaves its place and is appended at the end, followed by a blank
    // line, so it appears only once.
    QTest::newRow("back into the same file: it stands there once")
        << QByteArray("http://a.example/,A\r\nhttp://n.example/,Filed\r\n"
                      "http://z.example/,Later\r\n")
        << "NEWS"
        << QByteArray("http://a.example/,A\r\nhttp://z.example/,Later\r\n"
                      "http://n.example/,Filed\r\n\r\n")
        << QByteArray();
}

// Take back, then OK in the capture dialog: the entry moves to the file chosen.
void TestWebWindows::takeBack()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, choose);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, sport);
    m_state.captureUrl = QStringLiteral("http://n.example/");
    m_state.captureText = QStringLiteral("Filed");
    // Cleared before filing; the expected lines hold only the URL and the text.
    m_state.captureDateStamp.clear();
    QVERIFY(FileCapture(m_state, m_ui));
    QVERIFY(CanTakeBackCapture(m_state));
    if (!before.isEmpty())
        Write(data(QStringLiteral("NEWS.URL")), before);
    // Cleared, so whatever the reopened dialog holds must come from the take-back itself.
    m_state.captureUrl.clear();
    m_state.captureText.clear();
    bool seen = false;
    // TakeBackCapture shows the dialog modally and does not return until it closes; this
    // zero-delay timer fires inside that modal loop to work the dialog.
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<CaptureDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        seen = true;
        // Until OK, the entry is still where it was filed.
        if (!before.isEmpty())
            QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), before);
        auto *list = Child<QComboBox>(d, "list1");
        // findText picks the subject by its shown name, without .URL, as BaseName gives it below.
        list->setCurrentIndex(list->findText(choose));
        Child<QPushButton>(d, "cmdOK")->click();
    });
    // Runs the modal dialog; returns once the lambda has clicked OK.
    TakeBackCapture(m_state, m_ui, nullptr);
    QVERIFY(seen);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), after);
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), sport);
    // The entry filed by the move is the one to take back next.
    QVERIFY(CanTakeBackCapture(m_state));
    // lastCapture now points into the chosen file, so the next take-back works on the moved entry.
    QCOMPARE(BaseName(m_state.lastCapture.filePath), choose);
    // A successful move tells the user nothing.
    QCOMPARE(m_ui.messages.size(), 0);
}

// Take back, then Cancel: nothing moved, not a byte changed, and it can be taken back
// again.
void TestWebWindows::takeBackCancelledLeavesTheEntry()
{
    m_state.captureUrl = QStringLiteral("http://n.example/");
    m_state.captureText = QStringLiteral("Filed");
    QVERIFY(FileCapture(m_state, m_ui));
    // Non-ASCII single bytes, spaces around a line and extra blank lines at the end: a cancel must
    // leave every byte as it was written.
    const QByteArray before("http://a.example/,Caf\xE9 cr\xE8me\r\nhttp://n.example/,Filed\r\n"
                            "  http://z.example/,Later  \r\n\r\n\r\n");
    Write(data(QStringLiteral("NEWS.URL")), before);
    // Round 0 cancels with the button, round 1 with Escape; after each, the entry can still be
    // taken back.
    for (int round = 0; round < 2; ++round) {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto *d = qobject_cast<CaptureDialog *>(QApplication::activeModalWidget());
            QVERIFY(d);
            seen = true;
            // round is captured by reference, and the timer fires inside the same round's
            // TakeBackCapture, so it reads the current round.
            if (round == 0)
                Child<QPushButton>(d, "cmdCancel")->click();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        TakeBackCapture(m_state, m_ui, nullptr);
        QVERIFY(seen);
        QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), before);
        QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), QByteArray());
        QVERIFY(CanTakeBackCapture(m_state));
    }
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestWebWindows::takeBackWhenLineGone_data()
{
    // The rows tell null from empty: QByteArray() is null, which stands for the file being gone.
    QTest::addColumn<QByteArray>("edited"); // what NEWS holds; null: it is gone
    QTest::newRow("line edited") << QByteArray(
        "http://old.example/,Old\r\nhttp://n.example/,Filed and edited\r\n");
    QTest::newRow("file removed or renamed elsewhere") << QByteArray();
}

void TestWebWindows::takeBackWhenLineGone()
{
    QFETCH(QByteArray, edited);
    m_state.captureUrl = QStringLiteral("http://n.example/");
    m_state.captureText = QStringLiteral("Filed");
    QVERIFY(FileCapture(m_state, m_ui));
    // A removed file and an edited line are the two ways the filed line can go missing.
    if (edited.isNull())
        QVERIFY(QFile::remove(data(QStringLiteral("NEWS.URL"))));
    else
        Write(data(QStringLiteral("NEWS.URL")), edited);
    // TakeBackLastCapture fails in both cases, without opening a dialog.
    QVERIFY(!TakeBackLastCapture(m_state, m_ui));
    // A file that is gone is not made again.
    QCOMPARE(QFile::exists(data(QStringLiteral("NEWS.URL"))), !edited.isNull());
    // An edited file is left with exactly the bytes another program wrote.
    if (!edited.isNull())
        QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), edited);
    // Exactly one message each time, and its wording tells a gone file from a gone line.
    QCOMPARE(m_ui.messages.size(), 1);
    // A file that is gone is named as gone: the entry did not go missing from it.
    QCOMPARE(m_ui.lastMessage().text,
        edited.isNull()
            ? QStringLiteral("NEWS is no longer in the data folder: another program removed or "
                             "renamed it, so there is nothing to take back.")
            : QStringLiteral(
                "The entry filed last is no longer in NEWS, so there is nothing to take back."));
    // After the failure nothing is left to take back.
    QVERIFY(!CanTakeBackCapture(m_state));
}

// The user may file into a subject that is a link of theirs; taking it back is the
// program's own doing and writes nothing through a link.
void TestWebWindows::takeBackNeverThroughALink()
{
    // outside.txt lies outside DATA, in the temporary folder.
    const QString outside = m_dir.path() + QStringLiteral("/outside.txt");
    Write(outside, "http://old.example/,Old\r\n");
    QVERIFY(QFile::remove(data(QStringLiteral("NEWS.URL"))));
    // NEWS.URL becomes a link to outside.txt, and the subject is loaded again through it.
    QVERIFY(QFile::link(outside, data(QStringLiteral("NEWS.URL"))));
    LoadCurrentFile(m_state, m_ui);
    m_state.captureUrl = QStringLiteral("http://n.example/");
    m_state.captureText = QStringLiteral("Filed");
    // Filing through the link is allowed: the line lands in outside.txt.
    FileCapture(m_state, m_ui);
    const QByteArray filed = Read(outside);
    QVERIFY2(filed.contains("http://n.example/,Filed"), filed.constData());
    QVERIFY(CanTakeBackCapture(m_state));
    // Take back refuses: outside.txt keeps every byte, NEWS.URL is still a link, and one message
    // says nothing was changed.
    QVERIFY(!TakeBackLastCapture(m_state, m_ui));
    QCOMPARE(Read(outside), filed);
    QVERIFY(QFileInfo(data(QStringLiteral("NEWS.URL"))).isSymLink());
    QCOMPARE(m_ui.messages.size(), 1);
    QVERIFY2(m_ui.lastMessage().text.contains(QStringLiteral("nothing was changed")),
        qPrintable(m_ui.lastMessage().text));
}

void TestWebWindows::takeBackReopensDialog()
{
    // The dialog opens again with the URL and description; the user files it elsewhere.
    m_state.captureUrl = m_server.url(QStringLiteral("/page"));
    // Filed with \r\n; the dialog shows it as \n, and filing again writes it back with \r\n.
    m_state.captureText = QStringLiteral("Typed\r\nover two lines");
    FileCapture(m_state, m_ui);
    // Reset after filing, so any fetch started by the reopened dialog would show.
    m_server.connections = 0;
    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto *d = qobject_cast<CaptureDialog *>(QApplication::activeModalWidget());
        QVERIFY(d);
        seen = true;
        QCOMPARE(Child<QLineEdit>(d, "txtURL")->text(), m_server.url(QStringLiteral("/page")));
        QCOMPARE(Child<QPlainTextEdit>(d, "Text1")->toPlainText(),
            QStringLiteral("Typed\nover two lines"));
        // qWait spins events while the modal dialog stays open, giving a fetch started by mistake
        // time to connect.
        QTest::qWait(300);
        // The description is the user's: no title is fetched for it.
        QCOMPARE(m_server.connections, 0);
        auto *list = d->findChild<QWidget *>(QStringLiteral("list1"));
        QVERIFY(list);
        // Index 1 of list1 is the subject that the expected bytes show as SPORT.
        d->findChild<QComboBox *>(QStringLiteral("list1"))->setCurrentIndex(1);
        Child<QPushButton>(d, "cmdOK")->click();
    });
    TakeBackCapture(m_state, m_ui, nullptr);
    QVERIFY(seen);
    // NEWS is left with its old line and a blank line; SPORT gets the entry with its two lines.
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), QByteArray("http://old.example/,Old\r\n\r\n"));
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))),
        "\r\n" + m_server.url(QStringLiteral("/page")).toLatin1()
            + ",Typed\r\nover two lines\r\n\r\n");
}

void TestWebWindows::checkWindowRetiresChosenLinks()
{
    // A 301 with no body that points to /page, so the checker can report the new address.
    LocalHttpServer::Response moved;
    moved.status = 301;
    moved.headers.append({ QByteArray("Location"), QByteArray("/page") });
    m_server.route("/moved", moved);
    const QByteArray news = "http://old.example/,Old\r\n";
    Q_UNUSED(news);
    const QString ok = m_server.url(QStringLiteral("/page"));
    const QString gone = m_server.url(QStringLiteral("/gone"));
    const QString movedUrl = m_server.url(QStringLiteral("/moved"));
    // Four lines: one fine, one 404, one mailto and one moved; only the 404 and the moved ones are
    // listed.
    Write(data(QStringLiteral("NEWS.URL")),
        (ok + ",Fine\r\n" + gone + ",Dead one\r\nmailto:x@example.com,Mail\r\n" + movedUrl
            + ",Moved one\r\n")
            .toLatin1());
    LinkCheckWindow window(m_state, m_ui, { QStringLiteral("NEWS.URL") });
    window.show();
    QSignalSpy finished(&window.checker(), &LinkChecker::finished);
    QVERIFY(finished.wait(WaitLimitMs));
    auto *results = Child<QTreeWidget>(&window, "lstResults");
    QCOMPARE(results->topLevelItemCount(), 2);
    QTreeWidgetItem *deadRow = nullptr;
    QTreeWidgetItem *movedRow = nullptr;
    // The order of the rows is not fixed, so they are told apart by whether column 0 reads "Gone".
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *item = results->topLevelItem(i);
        (item->text(0) == QLatin1String("Gone") ? deadRow : movedRow) = item;
    }
    QVERIFY(deadRow && movedRow);
    QCOMPARE(deadRow->text(1), QStringLiteral("NEWS"));
    QCOMPARE(deadRow->text(2), QStringLiteral("Dead one"));
    QCOMPARE(movedRow->text(4), ok);
    // Cancelled at the question: nothing changes.
    deadRow->setSelected(true);
    // Cancel is queued for the confirmation, so the first Retire changes nothing.
    m_ui.answers.enqueue(UserInterface::Answer::Cancel);
    Child<QPushButton>(&window, "cmdRetire")->click();
    QCOMPARE(results->topLevelItemCount(), 2);
    // Read after the cancel, as the base for the bytes expected once retiring is confirmed.
    const QByteArray before = Read(data(QStringLiteral("NEWS.URL")));
    // Confirmed: only that line goes, into REMOVED.
    m_ui.answers.enqueue(UserInterface::Answer::Ok);
    // Ok is queued for the question this Retire asks.
    Child<QPushButton>(&window, "cmdRetire")->click();
    QCOMPARE(results->topLevelItemCount(), 1);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        QByteArray(before).replace((gone + ",Dead one\r\n").toLatin1(), ""));
    // The second-to-last message is taken as the question, compared up to its first line break:
    // the count and the subject it comes from.
    QCOMPARE(m_ui.messages.at(m_ui.messages.size() - 2).text.section(QStringLiteral("\r\n"), 0, 0),
        QStringLiteral("Retire 1 link: 1 link from NEWS?"));
    // The retired line goes into the file DeadLinksPath names for NEWS, after a blank line and
    // followed by another.
    QCOMPARE(Read(DeadLinksPath(m_state, QStringLiteral("NEWS.URL"))),
        "\r\n" + (gone + ",Dead one\r\n\r\n").toLatin1());
    // The moved one gets its new address.
    results->clearSelection();
    // After the retire, the moved row is the only one left.
    results->topLevelItem(0)->setSelected(true);
    m_ui.answers.enqueue(UserInterface::Answer::Ok);
    Child<QPushButton>(&window, "cmdReplace")->click();
    QCOMPARE(results->topLevelItemCount(), 0);
    // Replace puts the target address in place of the moved URL, keeps the description and the
    // line's place, and empties the list. The loop below checks that every request the server got
    // had a path target, so the mailto line was never requested.
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        (ok + ",Fine\r\nmailto:x@example.com,Mail\r\n" + ok + ",Moved one\r\n").toLatin1());
    // Only web links were asked for.
    for (const auto &request : m_server.requests)
        QVERIFY(request.target.startsWith('/'));
}

void TestWebWindows::checkWindowOffline()
{
    // No server answers (names that do not resolve, a connection refused): the window says
    // the network could not be reached, lists nothing and offers nothing to retire.
    QTcpServer closed;
    // Listening on port 0 takes a free port; closing it at once leaves a port that refuses
    // connections.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // Both names are under .invalid, so they never resolve, and the third address gets a refused
    // connection.
    Write(data(QStringLiteral("NEWS.URL")),
        QStringLiteral("http://vorrel-a.invalid/,A\r\nhttps://vorrel-b.invalid/x,B\r\n"
                       "http://127.0.0.1:%1/,C\r\n")
            .arg(port)
            .toLatin1());
    LinkCheckWindow window(
        m_state, m_ui, { QStringLiteral("NEWS.URL"), QStringLiteral("SPORT.URL") });
    window.show();
    QSignalSpy finished(&window.checker(), &LinkChecker::finished);
    QVERIFY(finished.wait(WaitLimitMs));
    // Nothing could be reached, so nothing is listed, and the progress label explains why.
    QCOMPARE(Child<QTreeWidget>(&window, "lstResults")->topLevelItemCount(), 0);
    QVERIFY(Child<QLabel>(&window, "lblProgress")
                ->text()
                .startsWith(QStringLiteral("The network could not be reached")));
    QVERIFY(Child<QLabel>(&window, "lblProgress")
                ->text()
                .contains(QStringLiteral("Nothing was judged")));
    // With no rows, Retire stays disabled, and the offline state is told in the label, not in a
    // message.
    QVERIFY(!Child<QPushButton>(&window, "cmdRetire")->isEnabled());
    QVERIFY(m_ui.messages.isEmpty());
}

void TestWebWindows::checkAllLinksTellsUnreadFilesOnce()
{
    // Two subject files too long to load, among others:
    // one message names them all, and the others are checked.
    const QByteArray line = m_server.url(QStringLiteral("/page")).toLatin1() + ",Fine\r\n";
    // Whole lines are added until BIG is over 33000 bytes, and HUGE is twice BIG; both must be too
    // long to load.
    QByteArray big;
    while (big.size() <= 33000)
        big += line;
    Write(data(QStringLiteral("BIG.URL")), big);
    Write(data(QStringLiteral("HUGE.URL")), big + big);
    Write(data(QStringLiteral("NEWS.URL")),
        (m_server.url(QStringLiteral("/gone")) + ",Dead one\r\n").toLatin1());
    LinkCheckWindow window(m_state, m_ui,
        { QStringLiteral("BIG.URL"), QStringLiteral("HUGE.URL"), QStringLiteral("NEWS.URL"),
            QStringLiteral("SPORT.URL") });
    window.show();
    QSignalSpy finished(&window.checker(), &LinkChecker::finished);
    QVERIFY(finished.wait(WaitLimitMs));
    // Both long files are named in one message, not in one message each.
    QCOMPARE(m_ui.messages.size(), 1);
    const QString text = m_ui.messages.first().text;
    QVERIFY2(
        text.startsWith(QStringLiteral("2 subject files could not be read")), qPrintable(text));
    // %L1 writes the byte count with the locale's digit grouping, as the message does.
    QVERIFY2(text.contains(QStringLiteral("BIG: %L1 bytes, too long to load").arg(big.size())),
        qPrintable(text));
    QVERIFY2(
        text.contains(QStringLiteral("HUGE: %L1 bytes").arg(2 * big.size())), qPrintable(text));
    auto *results = Child<QTreeWidget>(&window, "lstResults");
    QCOMPARE(results->topLevelItemCount(), 1);
    QCOMPARE(results->topLevelItem(0)->text(1), QStringLiteral("NEWS"));
    // The one checked file gives its 404 row, so the unread files did not stop the check.
    QCOMPARE(results->topLevelItem(0)->text(0), QStringLiteral("Gone"));
    // Nothing was written to the long files.
    QCOMPARE(Read(data(QStringLiteral("BIG.URL"))), big);
}

void TestWebWindows::checkWindowShowsTheReason()
{
    // A long address: at the window's first size, the reason is still in view.
    const QString path = QStringLiteral("/gone?") + QString(220, QLatin1Char('q'));
    // The 220 q's make the address far wider than the window at its first size.
    LocalHttpServer::Response gone = LocalHttpServer::Page("<title>Gone</title>");
    gone.status = 404;
    m_server.route(path.toLatin1(), gone);
    Write(data(QStringLiteral("NEWS.URL")),
        (m_server.url(path) + ",A page with a long description of what it was about\r\n")
            .toLatin1());
    LinkCheckWindow window(m_state, m_ui, { QStringLiteral("NEWS.URL") });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(&window.checker(), &LinkChecker::finished);
    QVERIFY(finished.wait(WaitLimitMs));
    auto *results = Child<QTreeWidget>(&window, "lstResults");
    QCOMPARE(results->topLevelItemCount(), 1);
    QCOMPARE(results->topLevelItem(0)->text(4), QStringLiteral("Not found (404)"));
    QHeaderView *header = results->header();
    // The width of the reason text in the header's font; column 4 must hold it inside the
    // viewport.
    const int reasonWidth
        = header->fontMetrics().horizontalAdvance(QStringLiteral("Not found (404)"));
    const int visibleFrom = header->sectionViewportPosition(4);
    // The reason column must start inside the viewport and end before its right edge. The loop
    // after this checks that columns 1 to 3 each keep at least the width of four M's.
    QVERIFY2(visibleFrom >= 0 && visibleFrom + reasonWidth <= results->viewport()->width(),
        qPrintable(QStringLiteral("the reason starts at %1 of %2")
                       .arg(visibleFrom)
                       .arg(results->viewport()->width())));
    // The text columns still show something of themselves.
    for (int c = 1; c < 4; ++c)
        QVERIFY(header->sectionSize(c)
            >= header->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
}

void TestWebWindows::checkWindowKeepsItsLayout()
{
    Write(data(QStringLiteral("NEWS.URL")),
        (m_server.url(QStringLiteral("/gone")) + ",Dead one\r\n").toLatin1());
    // init resets m_state, so no layout is stored yet.
    QCOMPARE(m_state.linkCheckLayout, QString());
    // Widths for the first four columns, set by hand below and expected back when the window opens
    // again.
    QList<int> widths{ 70, 90, 130, 210 };
    {
        LinkCheckWindow window(m_state, m_ui, { QStringLiteral("NEWS.URL") });
        window.show();
        QSignalSpy finished(&window.checker(), &LinkChecker::finished);
        QVERIFY(finished.wait(WaitLimitMs));
        // Resized only after the check has finished, so the check cannot undo the size and widths.
        window.resize(700, 380);
        auto *header = Child<QTreeWidget>(&window, "lstResults")->header();
        for (int c = 0; c < 4; ++c)
            header->resizeSection(c, widths.at(c));
        // Closing stores the layout as width, height and then the four column widths, all
        // separated by spaces.
        Child<QPushButton>(&window, "cmdClose")->click();
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(m_state.linkCheckLayout, QStringLiteral("700 380 70 90 130 210"));
    // Opened again: that size and those widths, after its check too.
    LinkCheckWindow again(m_state, m_ui, { QStringLiteral("NEWS.URL") });
    again.show();
    QSignalSpy finished(&again.checker(), &LinkChecker::finished);
    QVERIFY(finished.wait(WaitLimitMs));
    // The stored size and widths still hold after the new window's own check has run.
    QCOMPARE(again.size(), QSize(700, 380));
    auto *header = Child<QTreeWidget>(&again, "lstResults")->header();
    for (int c = 0; c < 4; ++c)
        QCOMPARE(header->sectionSize(c), widths.at(c));
    // A stored layout that makes no sense is not used.
    for (const QString &broken : { QStringLiteral("700 380"), QStringLiteral("a b c d e f"),
             QStringLiteral("700 380 70 90 130 -5"), QStringLiteral("99999 380 70 90 130 210") }) {
        // Too few numbers, non-numbers, a negative width, or a width far too large: each one is
        // refused.
        m_state.linkCheckLayout = broken;
        // No files to check; only the window's size is compared.
        LinkCheckWindow other(m_state, m_ui, {});
        // A refused layout falls back to the default size of 760 × 420.
        QCOMPARE(other.size(), QSize(760, 420));
    }
}

QTEST_MAIN(TestWebWindows)
#include "tst_webwindows.moc"
