// The open windows while another program changes the data directory: each follows the
// disk when the collection tells it, and nothing the user typed is lost.

#include "capture/capturedialog.h"
#include "capture/duplicatehint.h"
#include "childcontrol.h"
#include "find/findwindow.h"
#include "find/linkindex.h"
#include "subjectfixture.h"
#include "subjects/collection.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplaywindow.h"
#include "subjects/filelistwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using Answer = UserInterface::Answer;

namespace {

// Collects the display texts of the form's "List1" widget in row order, so tests compare what the
// user sees; an empty list gives an empty QStringList.
QStringList Entries(QWidget *form)
{
    auto *list = Child<QListWidget>(form, "List1");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

// The same for a combo box: every item text in index order, whichever item is current.
QStringList Items(QComboBox *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->itemText(i));
    return names;
}

// A data directory of NEWS, SPORT and TIPS with NEWS current, and a collection on it.
struct Folder : SubjectFixture {
    // A member so it lives as long as the fixture and the windows each test builds, which reach it
    // through state.collection.
    SubjectCollection collection{ state, ui };

    // NEWS is made current and loaded before the collection is attached and starts watching;
    // titles are cleared so a test's checks see only titles set by its own actions.
    Folder()
    {
        lay({ "NEWS.URL=n,News\r\n", "SPORT.URL=s,Sport\r\n", "TIPS.URL=t,Tips\r\n" });
        state.currentFileName = SubjectFilePath(state, "NEWS");
        LoadCurrentFile(state, ui);
        ui.titles.clear();
        state.collection = &collection;
        collection.watchDataDirectory();
    }
};

} // namespace

// Each private slot is one test, and each builds its own Folder, so no test sees another's files.
class TestCollectionWindows : public QObject {
    Q_OBJECT

private slots:
    void listWindowFollowsTheDisk();
    void listWindowRefreshedKeepsEachEntrysFile();
    void captureListKeepsTheChoice();
    void captureChoosesNothingForAGoneFile();
    void alreadyFiledLineFollowsTheDisk();
    void findWindowFollowsTheDisk();
    void viewerReloadsUneditedText();
    void viewerTellsAnEditedTextOfTheChange();
    void viewerWriteBack_data();
    void viewerWriteBack();
    void viewerMergesWhatWasTyped();
    void viewerFollowsARename();
};

// Every disk change is followed by scanNow and checked at once with QCOMPARE, so the window must
// be updated by the time the scan returns.
void TestCollectionWindows::listWindowFollowsTheDisk()
{
    Folder f;
    FileListWindow window(f.state, f.ui);
    window.show();
    auto *list = Child<QListWidget>(&window, "List1");
    // Row 1 is SPORT because entries are sorted: NEWS, SPORT, TIPS.
    list->setCurrentRow(1); // SPORT
    f.write(f.data("ARTS.URL"), "a,Arts\r\n");
    f.collection.scanNow();
    // ARTS sorts first and pushes SPORT to row 2, yet the selection still names SPORT: it follows
    // the entry, not the row number.
    QCOMPARE(Entries(&window), QStringList({ "ARTS", "NEWS", "SPORT", "TIPS" }));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("SPORT"));
    // The selected one removed elsewhere: the first is selected, as after any rebuild.
    QVERIFY(QFile::remove(f.data("SPORT.URL")));
    f.collection.scanNow();
    QCOMPARE(Entries(&window), QStringList({ "ARTS", "NEWS", "TIPS" }));
    QCOMPARE(list->currentItem()->text(), QStringLiteral("ARTS"));
    // A conflict copy is no entry: it is merged away at once.
    f.write(f.data("TIPS.sync-conflict-20261214-032203-2F6QZKS.URL"), "u,Upper\r\n");
    f.collection.scanNow();
    QCOMPARE(Entries(&window), QStringList({ "ARTS", "NEWS", "TIPS" }));
    // The merged file keeps its own line first and gains the copy's extra line after it.
    QCOMPARE(f.read(f.data("TIPS.URL")), QByteArray("t,Tips\r\nu,Upper\r\n"));
    // Everything gone: nothing to use.
    for (const char *name : { "ARTS.URL", "NEWS.URL", "TIPS.URL" })
        QVERIFY(QFile::remove(f.data(name)));
    f.collection.scanNow();
    QVERIFY(Entries(&window).isEmpty());
    // With no entries the use button is disabled, so it cannot act on a row that does not exist.
    QVERIFY(!Child<QWidget>(&window, "cmdUseSelectedFile")->isEnabled());
}

// Entries added by a refresh act on their own files as the first ones do: "Use selected
// file" loads the file chosen, and of case twins the one chosen.
void TestCollectionWindows::listWindowRefreshedKeepsEachEntrysFile()
{
    Folder f;
    FileListWindow window(f.state, f.ui);
    window.show();
    auto *list = Child<QListWidget>(&window, "List1");
    // A lower-case twin of SPORT with other contents, added only by the refresh.
    f.write(f.data("sport.url"), "l,Lower sport\r\n");
    f.collection.scanNow();
    // The twins sort next to each other, upper case first, so row 2 is the lower-case one.
    QCOMPARE(Entries(&window), QStringList({ "NEWS", "SPORT", "sport", "TIPS" }));
    list->setCurrentRow(2);
    Child<QPushButton>(&window, "cmdUseSelectedFile")->click();
    // No message: the file loaded without a question or an error.
    QCOMPARE(f.ui.messages.size(), 0);
    // The state holds the exact path of the chosen twin, not the upper-case one.
    QCOMPARE(f.state.currentFileName, f.data("sport.url"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("l,Lower sport\r\n"));
}

void TestCollectionWindows::captureListKeepsTheChoice()
{
    Folder f;
    f.state.captureUrl = QStringLiteral("http://x.example/");
    CaptureDialog dialog(f.state, f.ui);
    dialog.show();
    auto *list = Child<QComboBox>(&dialog, "list1");
    auto *text = Child<QPlainTextEdit>(&dialog, "Text1");
    QCOMPARE(list->currentText(), QStringLiteral("NEWS"));
    // The user picks TIPS and starts a description; the rescan below must keep both the choice and
    // the half-typed text.
    list->setCurrentIndex(list->findText("TIPS"));
    text->setFocus();
    QTest::keyClicks(text, "half a descr");
    // An empty file is still an entry.
    f.write(f.data("ARTS.URL"), "");
    f.collection.scanNow();
    QCOMPARE(Items(list), QStringList({ "ARTS", "NEWS", "SPORT", "TIPS" }));
    QCOMPARE(list->currentText(), QStringLiteral("TIPS"));
    // Typing carries on after the rescan, so the text and its cursor were left where they were.
    QTest::keyClicks(text, "iption");
    QCOMPARE(text->toPlainText(), QStringLiteral("half a description"));
    QCOMPARE(f.ui.messages.size(), 0);
    // The chosen one renamed away: nothing is chosen for the user, and OK asks.
    QVERIFY(QFile::rename(f.data("TIPS.URL"), f.data("HINTS.URL")));
    f.collection.scanNow();
    QCOMPARE(Items(list), QStringList({ "ARTS", "HINTS", "NEWS", "SPORT" }));
    // Index -1 means nothing is chosen, rather than a neighbour being picked silently.
    QCOMPARE(list->currentIndex(), -1);
    Child<QPushButton>(&dialog, "cmdOK")->click();
    // With nothing chosen OK keeps the dialog open, shows exactly one message, leaves HINTS as it
    // was and keeps the typed text.
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.ui.messageTexts(),
        QStringList("Please choose the subject file to paste into from the \"Paste into\" list."));
    QCOMPARE(f.read(f.data("HINTS.URL")), QByteArray("t,Tips\r\n"));
    QCOMPARE(text->toPlainText(), QStringLiteral("half a description"));
}

void TestCollectionWindows::captureChoosesNothingForAGoneFile()
{
    Folder f;
    // NEWS is still named current in the state but removed before the dialog is built.
    QVERIFY(QFile::remove(f.data("NEWS.URL")));
    f.state.captureUrl = QStringLiteral("http://x.example/");
    CaptureDialog dialog(f.state, f.ui);
    auto *list = Child<QComboBox>(&dialog, "list1");
    QCOMPARE(Items(list), QStringList({ "SPORT", "TIPS" }));
    // The dialog is never shown: the list is filled at construction, offers only files that exist
    // and selects none rather than the first.
    QCOMPARE(list->currentIndex(), -1);
}

void TestCollectionWindows::alreadyFiledLineFollowsTheDisk()
{
    Folder f;
    // The hint line needs a link index to look the URL up.
    f.state.linkIndex = std::make_shared<LinkIndex>();
    f.state.captureUrl = QStringLiteral("http://filed.example/");
    CaptureDialog dialog(f.state, f.ui);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, WaitLimitMs));
    auto *hint = Child<DuplicateHintLine>(&dialog, "lblAlreadyFiled");
    // The index is built over the data directory after the window appears; waiting until its
    // directory matches the state's means the empty hint below is a real "not filed" and not an
    // index still being built.
    QTRY_VERIFY(f.state.linkIndex->directory() == f.state.dataDirectory);
    QCOMPARE(hint->hint(), QString());
    // Filed on the other computer meanwhile.
    f.write(f.data("SPORT.URL"), "s,Sport\r\nhttp://filed.example/,Filed\r\n");
    f.collection.scanNow();
    QCOMPARE(hint->hint(), QStringLiteral("Already filed in SPORT"));
}

void TestCollectionWindows::findWindowFollowsTheDisk()
{
    Folder f;
    f.state.linkIndex = std::make_shared<LinkIndex>();
    FindWindow window(f.state, f.ui);
    window.show();
    auto *count = Child<QLabel>(&window, "lblCount");
    QTest::keyClicks(Child<QLineEdit>(&window, "txtFind"), "remote");
    // QTRY because the search answers typing only after a while; the scan's effect later is
    // checked without waiting.
    QTRY_COMPARE(count->text(), QStringLiteral("No links found"));
    f.write(f.data("NEWS.URL"), "n,News\r\nhttp://r.example/,Remote news\r\n");
    // The conflict copy repeats both NEWS lines and adds one more.
    f.write(f.data("NEWS.sync-conflict-20261214-032203-2F6QZKS.URL"),
        "n,News\r\nhttp://r.example/,Remote news\r\nhttp://s.example/,Remote sport\r\n");
    f.collection.scanNow();
    // Each entry once: the conflict copy's lines are in NEWS now, and it is gone.
    QCOMPARE(count->text(), QStringLiteral("2 links found"));
    QCOMPARE(Child<QLineEdit>(&window, "txtFind")->text(), QStringLiteral("remote"));
}

void TestCollectionWindows::viewerReloadsUneditedText()
{
    Folder f;
    FileDisplayWindow window(f.state, f.ui);
    window.show();
    auto *text = Child<QPlainTextEdit>(&window, "Text1");
    f.write(f.data("NEWS.URL"), "n,News\r\nm,More\r\n");
    f.collection.scanNow();
    // The shown text has \n line ends though the file uses \r\n; an unedited window takes the new
    // text, stays unmodified and shows no notice.
    QCOMPARE(text->toPlainText(), QStringLiteral("n,News\nm,More\n"));
    QVERIFY(!window.textModified());
    QVERIFY(!Child<QLabel>(&window, "lblDiskChanged")->isVisible());
    window.close();
    // Closing an unedited window leaves the bytes the other program wrote.
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("n,News\r\nm,More\r\n"));
    // Removed elsewhere while unedited: closing does not bring it back.
    FileDisplayWindow again(f.state, f.ui);
    again.show();
    QVERIFY(QFile::remove(f.data("NEWS.URL")));
    f.collection.scanNow();
    // A removal shows the notice even for unedited text, and closing then neither asks nor creates
    // the file again.
    QVERIFY(Child<QLabel>(&again, "lblDiskChanged")->isVisible());
    again.close();
    QVERIFY(!again.isVisible());
    QVERIFY(!QFile::exists(f.data("NEWS.URL")));
    QCOMPARE(f.ui.messages.size(), 0);
}

void TestCollectionWindows::viewerTellsAnEditedTextOfTheChange()
{
    Folder f;
    FileDisplayWindow window(f.state, f.ui);
    window.show();
    auto *text = Child<QPlainTextEdit>(&window, "Text1");
    // Typed at the very end after the last line break, so it becomes a new last line.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, "x,Mine");
    f.write(f.data("NEWS.URL"), "n,News\r\nr,Remote\r\n");
    f.collection.scanNow();
    // Edited text is not replaced by the disk version; the notice tells of the change instead of a
    // message box.
    QCOMPARE(text->toPlainText(), QStringLiteral("n,News\nx,Mine"));
    auto *notice = Child<QLabel>(&window, "lblDiskChanged");
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains("changed this file on disk"));
    QCOMPARE(f.ui.messages.size(), 0);
}

void TestCollectionWindows::viewerWriteBack_data()
{
    QTest::addColumn<QByteArray>("disk"); // written by another program; empty: removed
    QTest::addColumn<QString>("edited"); // the viewer's text
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QByteArray>("file"); // afterwards; empty: missing
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");

    QTest::newRow("no clash: both kept, no question")
        << QByteArray("n,News\r\nm,Middle\r\nr,Remote\r\n") << "n,News!\nm,Middle\n"
        << QList<Answer>() << QByteArray("n,News!\r\nm,Middle\r\nr,Remote\r\n") << 0 << true;
    // Both added after Middle: the disk's line comes first, the viewer's after it, and the
    // viewer's last line gains a line end.
    QTest::newRow("both appended: both kept")
        << QByteArray("n,News\r\nm,Middle\r\nr,Remote\r\n") << "n,News\nm,Middle\nx,Mine"
        << QList<Answer>() << QByteArray("n,News\r\nm,Middle\r\nr,Remote\r\nx,Mine\r\n") << 0
        << true;
    QTest::newRow("clash, mine kept")
        << QByteArray("n,Theirs\r\nm,Middle\r\nr,Remote\r\n") << "n,Mine\nm,Middle\n"
        << QList<Answer>({ Answer::Yes }) << QByteArray("n,Mine\r\nm,Middle\r\nr,Remote\r\n") << 1
        << true;
    // No keeps the disk's version of the clashing line.
    QTest::newRow("clash, theirs kept")
        << QByteArray("n,Theirs\r\nm,Middle\r\nr,Remote\r\n") << "n,Mine\nm,Middle\n"
        << QList<Answer>({ Answer::No }) << QByteArray("n,Theirs\r\nm,Middle\r\nr,Remote\r\n") << 1
        << true;
    // Cancel leaves the window open and the file as the other program left it.
    QTest::newRow("clash, back to editing")
        << QByteArray("n,Theirs\r\n") << "n,Mine\n"
        << QList<Answer>({ Answer::Cancel }) << QByteArray("n,Theirs\r\n") << 1 << false;
    // The file was removed; Yes writes the viewer's text back with \r\n line ends.
    QTest::newRow("gone, saved again")
        << QByteArray() << "n,Mine\n"
        << QList<Answer>({ Answer::Yes }) << QByteArray("n,Mine\r\n\r\n") << 1 << true;
    QTest::newRow("gone, not saved") << QByteArray() << "n,Mine\n"
                                     << QList<Answer>({ Answer::No }) << QByteArray() << 1 << true;
    QTest::newRow("gone, back to editing")
        << QByteArray() << "n,Mine\n"
        << QList<Answer>({ Answer::Cancel }) << QByteArray() << 1 << false;
}

void TestCollectionWindows::viewerWriteBack()
{
    QFETCH(QByteArray, disk);
    QFETCH(QString, edited);
    QFETCH(QList<Answer>, answers);
    QFETCH(QByteArray, file);
    QFETCH(int, questions);
    QFETCH(bool, closed);
    Folder f;
    // The base both sides change: NEWS is rewritten and reloaded so the viewer opens on these two
    // lines.
    f.write(f.data("NEWS.URL"), "n,News\r\nm,Middle\r\n");
    LoadCurrentFile(f.state, f.ui);
    // The answers are queued before the window is built, so they are ready when closing asks.
    for (Answer answer : answers)
        f.ui.answers.enqueue(answer);
    FileDisplayWindow window(f.state, f.ui);
    window.show();
    Child<QPlainTextEdit>(&window, "Text1")->setPlainText(edited);
    // There is no scanNow here: the disk change can only be found by close itself.
    if (disk.isEmpty())
        QVERIFY(QFile::remove(f.data("NEWS.URL")));
    else
        f.write(f.data("NEWS.URL"), disk);
    window.close();
    QCOMPARE(window.isVisible(), !closed);
    QCOMPARE(f.ui.messages.size(), questions);
    // read gives "<missing>" for an absent file, which an empty column stands for.
    QCOMPARE(f.read(f.data("NEWS.URL")), file.isEmpty() ? QByteArray("<missing>") : file);
    // A clash question must show both versions of the line; a removed file has no version of its
    // own to show, so it is not checked.
    if (questions > 0 && !disk.isEmpty())
        QVERIFY2(f.ui.lastMessage().text.contains("n,Theirs")
                && f.ui.lastMessage().text.contains("n,Mine"),
            qPrintable(f.ui.lastMessage().text));
}

void TestCollectionWindows::viewerMergesWhatWasTyped()
{
    // Typed into the first line while another program adds a line at the end, the change
    // seen by the collection before the viewer closes.
    Folder f;
    FileDisplayWindow window(f.state, f.ui);
    window.show();
    auto *text = Child<QPlainTextEdit>(&window, "Text1");
    // Typed at the start with no line break, so the text joins the first line: "c,Minen,News".
    text->moveCursor(QTextCursor::Start);
    QTest::keyClicks(text, "c,Mine");
    f.write(f.data("NEWS.URL"), "n,News\r\nr,Remote\r\n");
    // The scan comes before close, so the viewer already knows of the added line; close merges it
    // with the edit and asks nothing.
    f.collection.scanNow();
    window.close();
    QCOMPARE(f.ui.messageTexts(), QStringList());
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("c,Minen,News\r\nr,Remote\r\n"));
}

void TestCollectionWindows::viewerFollowsARename()
{
    Folder f;
    FileDisplayWindow window(f.state, f.ui);
    window.show();
    QVERIFY(QFile::rename(f.data("NEWS.URL"), f.data("WORLD.URL")));
    f.collection.scanNow();
    // The scan makes the state follow the new name, adds exactly one title, WORLD, and shows the
    // full path in the window title.
    QCOMPARE(f.state.currentFileName, f.data("WORLD.URL"));
    QCOMPARE(f.ui.titles, QStringList("WORLD"));
    QCOMPARE(window.windowTitle(), f.data("WORLD.URL"));
    Child<QPlainTextEdit>(&window, "Text1")->setPlainText("w,World\n");
    window.close();
    // Close writes to the new name and does not create NEWS again.
    QCOMPARE(f.read(f.data("WORLD.URL")), QByteArray("w,World\r\n\r\n"));
    QVERIFY(!QFile::exists(f.data("NEWS.URL")));
}

// Builds the QApplication the widgets need and runs each private slot in turn, the _data rows
// feeding viewerWriteBack; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestCollectionWindows)
#include "tst_collectionwindows.moc"
