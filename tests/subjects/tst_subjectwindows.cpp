#include "childcontrol.h"
#include "common/windowhelpers.h"
#include "modalhelper.h"
#include "platform/files.h"
#include "subjectfixture.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplaywindow.h"
#include "subjects/filelistwindow.h"
#include "subjects/textboxmarks.h"
#include "ui/qtuserinterface.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <unistd.h>

using Answer = UserInterface::Answer;

namespace {

QStringList Entries(QWidget *form)
{
    QStringList names;
    auto *list = Child<QListWidget>(form, "List1");
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->text());
    return names;
}

QString Selected(QWidget *form)
{
    auto *list = Child<QListWidget>(form, "List1");
    return list->currentRow() >= 0 ? list->currentItem()->text() : QString();
}

void Show(QWidget *form)
{
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form, WaitLimitMs));
}

// Fills the data directory with subject files whose content is their own name.
void Lay(SubjectFixture &f, const QStringList &names)
{
    for (const QString &name : names)
        f.write(f.data(name), name.toLatin1());
}

// NEWS is the current file, with these bytes on disk and this text in memory.
void SetCurrentFile(SubjectFixture &f, const QByteArray &onDisk, const QString &inMemory)
{
    f.write(f.data("NEWS.URL"), onDisk);
    f.state.currentFileName = f.data("NEWS.URL");
    f.state.currentFileText = inMemory;
}

} // namespace

class TestSubjectWindows : public QObject {
    Q_OBJECT

private slots:
    void listLayout();
    void listOfAnEmptyFolder();
    void listKeys_data();
    void listKeys();
    void deleteKeyAsksOnce();
    void insertKeyAddsAFile();
    void useSelectedFile_data();
    void useSelectedFile();
    void exitChangesNothing_data();
    void exitChangesNothing();
    void inUseMessages();
    void caseTwinsChooseTheirOwnFile();
    void listOpensOnTheCurrentSubject_data();
    void listOpensOnTheCurrentSubject();
    void renameShowsTheNewName();
    void fileDeletedWhileOpen();
    void dataDirectoryRemovedWhileOpen();
    void copyInShowsTheCopy();
    void realDialogsOverTheList();
    void listAsksForHigherWindows_data();
    void listAsksForHigherWindows();

    void viewerLayout();
    void viewerWritesOnlyAfterAChange_data();
    void viewerWritesOnlyAfterAChange();
    void textBoxGivesBackItsText_data();
    void textBoxGivesBackItsText();
    void textBoxCopiesKeepStandIns_data();
    void textBoxCopiesKeepStandIns();
    void viewerKeepsCharactersThatAreNoLineBreaks();
    void viewerWriteFails();
    void viewerClosesUnsavedAfterAFailedWrite_data();
    void viewerClosesUnsavedAfterAFailedWrite();
    void viewerOfAReadOnlyFile();
    void viewerDiskChangedWhileOpen_data();
    void viewerDiskChangedWhileOpen();
    void viewerMergeKeepsLinesBothSidesHold_data();
    void viewerKeepsTheFileEncoding();
    void viewerNeverWritesATooLongFile_data();
    void viewerNeverWritesATooLongFile();
    void viewerShowsTheTextAsLastLoaded();
    void viewerMergeKeepsLinesBothSidesHold();
    void viewerOfAnUnreadableFileAsks();
    void viewerKeepsLoneLineFeedsAndWritesUtf8();
    void viewerWritesTheFileAsStored();
};

void TestSubjectWindows::listLayout()
{
    SubjectFixture f;
    Lay(f, { "sport.url", "NEWS.URL", "Art.url", "notes.txt" });
    FileListWindow w(f.state, f.ui);
    Show(&w);

    QCOMPARE(w.objectName(), QStringLiteral("frmFileList"));
    QCOMPARE(w.windowTitle(), QStringLiteral("URL Vorrel Data"));
    QCOMPARE(Entries(&w), (QStringList{ "Art", "NEWS", "sport" }));
    QCOMPARE(Selected(&w), QStringLiteral("Art"));
    QCOMPARE(Child<QLabel>(&w, "lblInstruct")->text(),
        QStringLiteral("Select a \"subject\" file for saving your URLs. You may select from "
                       "the existing list, or use the \"File\" menu to add one or more files "
                       "to the list before making your selection."));
    auto *use = Child<QPushButton>(&w, "cmdUseSelectedFile");
    auto *exit = Child<QPushButton>(&w, "cmdCancel");
    QCOMPARE(use->text(), QStringLiteral("&Use selected file"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    QVERIFY(use->isDefault() && use->isEnabled() && use->hasFocus());
    QCOMPARE(Child<QMenu>(&w, "mnuFile")->title(), QStringLiteral("&File"));
    QCOMPARE(Child<QAction>(&w, "mnuAddNew")->text(),
        QStringLiteral("Add a  &NEW subject file to the list"));
    QCOMPARE(Child<QAction>(&w, "mnuCopy")->text(),
        QStringLiteral("Add a &COPY of an existing file to the list"));
    QCOMPARE(Child<QAction>(&w, "mnuRename")->text(), QStringLiteral("RENA&ME selected file"));
    QCOMPARE(Child<QAction>(&w, "mnuRemove")->text(),
        QStringLiteral("&REMOVE selected file name from list"));
    QVERIFY(Child<QAction>(&w, "mnuRemove")->isEnabled());

    // Captions fit: the instruction text in its label, the buttons' captions in them.
    auto *instruct = Child<QLabel>(&w, "lblInstruct");
    QVERIFY(instruct->heightForWidth(instruct->width()) <= instruct->height());
    QVERIFY(!instruct->geometry().intersects(Child<QListWidget>(&w, "List1")->geometry()));
    for (QPushButton *b : { use, exit })
        QVERIFY2(b->fontMetrics().horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + 8
                <= b->width(),
            qPrintable(b->objectName()));
    // The client area below the menu bar is the size laid out.
    QCOMPARE(w.width(), Twips(3630));
}

void TestSubjectWindows::listOfAnEmptyFolder()
{
    SubjectFixture f;
    FileListWindow w(f.state, f.ui);
    Show(&w);
    QCOMPARE(Entries(&w), QStringList());
    QVERIFY(!Child<QPushButton>(&w, "cmdUseSelectedFile")->isEnabled());
    QVERIFY(!Child<QAction>(&w, "mnuRemove")->isEnabled());
    QVERIFY(Child<QAction>(&w, "mnuRename")->isEnabled());
    QVERIFY(Child<QAction>(&w, "mnuAddNew")->isEnabled());
    QVERIFY(Child<QAction>(&w, "mnuCopy")->isEnabled());

    // Enter, Home, End and Delete do nothing visible.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    for (Qt::Key key : { Qt::Key_Return, Qt::Key_Home, Qt::Key_End, Qt::Key_Delete })
        QTest::keyClick(focus, key);
    QVERIFY(w.isVisible());
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.result(), 0);
    // Using, renaming and removing need a selection: nothing is asked.
    Child<QAction>(&w, "mnuRename")->trigger();
    Child<QAction>(&w, "mnuRemove")->trigger();
    QVERIFY(f.ui.nameRequests.isEmpty() && f.ui.messages.isEmpty());
    QVERIFY(f.state.currentFileName.isEmpty());
}

// Which control has the focus, the key, and the entry selected afterwards (from "b").
void TestSubjectWindows::listKeys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("selected");
    for (const char *focus : { "List1", "cmdUseSelectedFile", "cmdCancel" }) {
        QTest::addRow("%s: Home", focus) << focus << int(Qt::Key_Home) << "a";
        QTest::addRow("%s: End", focus) << focus << int(Qt::Key_End) << "c";
    }
}

void TestSubjectWindows::listKeys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, selected);
    SubjectFixture f;
    Lay(f, { "a.url", "b.url", "c.url" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    auto *list = Child<QListWidget>(&w, "List1");
    list->setCurrentRow(1);
    QWidget *target = w.findChild<QWidget *>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(Selected(&w), selected);
    QVERIFY(w.isVisible());
}

void TestSubjectWindows::deleteKeyAsksOnce()
{
    for (const char *focus : { "List1", "cmdUseSelectedFile", "cmdCancel" }) {
        SubjectFixture f;
        Lay(f, { "a.url", "b.url" });
        FileListWindow w(f.state, f.ui);
        Show(&w);
        Child<QListWidget>(&w, "List1")->setCurrentRow(1);
        f.ui.answers.enqueue(Answer::Ok);
        QWidget *target = w.findChild<QWidget *>(QLatin1String(focus));
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Delete);
        QCOMPARE(f.ui.messages.size(), 1);
        QVERIFY(f.ui.messages.at(0).text.startsWith(QLatin1String("The selected file, \"b\"")));
        QCOMPARE(Entries(&w), QStringList{ "a" });
        QCOMPARE(f.read(f.data("REMOVED/b.url")), QByteArray("b.url"));
    }
}

void TestSubjectWindows::insertKeyAddsAFile()
{
    SubjectFixture f;
    Lay(f, { "b.url" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    f.ui.nameAnswers.enqueue({ QStringLiteral("a new one") });
    QTest::keyClick(Child<QListWidget>(&w, "List1"), Qt::Key_Insert);
    QCOMPARE(f.ui.nameRequests.size(), 1);
    QCOMPARE(Entries(&w), (QStringList{ "A NEW ONE", "b" }));
    QCOMPARE(Selected(&w), QStringLiteral("A NEW ONE"));
    // The menu command does the same; a cancelled dialog changes nothing.
    Child<QAction>(&w, "mnuAddNew")->trigger();
    QCOMPARE(f.ui.nameRequests.size(), 2);
    QCOMPARE(Entries(&w), (QStringList{ "A NEW ONE", "b" }));
}

void TestSubjectWindows::useSelectedFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Alt+U") << "alt";
    QTest::newRow("double-click") << "double";
}

void TestSubjectWindows::useSelectedFile()
{
    QFETCH(QString, how);
    SubjectFixture f;
    Lay(f, { "news.url", "sport.url" });
    f.write(f.data("sport.url"), "http://x/,X\r\n\r\n");
    FileListWindow w(f.state, f.ui);
    Show(&w);
    auto *list = Child<QListWidget>(&w, "List1");
    list->setCurrentRow(1);
    if (how == QLatin1String("button")) {
        QTest::mouseClick(Child<QPushButton>(&w, "cmdUseSelectedFile"), Qt::LeftButton);
    } else if (how == QLatin1String("enter")) {
        QTest::keyClick(list, Qt::Key_Return);
    } else if (how == QLatin1String("alt")) {
        QTest::keyClick(list, Qt::Key_U, Qt::AltModifier);
        QTRY_VERIFY(!w.isVisible());
    } else {
        const QRect r = list->visualItemRect(list->item(1));
        // An item view takes a double-click only on the entry the press went to.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(f.state.currentFileName, f.data("SPORT.URL"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("http://x/,X\r\n"));
    QCOMPARE(f.ui.titles, QStringList{ "SPORT" });
}

void TestSubjectWindows::exitChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Alt+X") << "alt";
}

void TestSubjectWindows::exitChangesNothing()
{
    QFETCH(QString, how);
    SubjectFixture f;
    Lay(f, { "news.url" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    auto *list = Child<QListWidget>(&w, "List1");
    if (how == QLatin1String("button"))
        QTest::mouseClick(Child<QPushButton>(&w, "cmdCancel"), Qt::LeftButton);
    else if (how == QLatin1String("esc"))
        QTest::keyClick(list, Qt::Key_Escape);
    else
        QTest::keyClick(list, Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(f.state.currentFileName.isEmpty());
    QVERIFY(f.ui.titles.isEmpty());
}

void TestSubjectWindows::inUseMessages()
{
    SubjectFixture f;
    Lay(f, { "news.url", "sport.url" });
    f.state.currentFileName = SubjectFilePath(f.state, QStringLiteral("news"));
    FileListWindow w(f.state, f.ui);
    Show(&w);
    QCOMPARE(Selected(&w), QStringLiteral("news")); // the current file is not preselected...
    Child<QAction>(&w, "mnuRename")->trigger();
    Child<QAction>(&w, "mnuRemove")->trigger();
    QCOMPARE(f.ui.messageTexts(),
        (QStringList{ "The file you want to rename is in use and cannot be renamed at this time.",
            "The file you want to remove is in use and cannot be removed." }));
    QVERIFY(f.ui.nameRequests.isEmpty());
    QCOMPARE(f.entries(f.state.dataDirectory), (QStringList{ "news.url", "sport.url" }));
}

// Case twins are two entries, each choosing its own file.
void TestSubjectWindows::caseTwinsChooseTheirOwnFile()
{
    SubjectFixture f;
    f.lay({ "NEWS.URL=upper", "news.url=lower" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    QCOMPARE(Entries(&w), (QStringList{ "NEWS", "news" }));
    Child<QListWidget>(&w, "List1")->setCurrentRow(1);
    QTest::mouseClick(Child<QPushButton>(&w, "cmdUseSelectedFile"), Qt::LeftButton);
    QCOMPARE(f.state.currentFileText, QStringLiteral("lower\r\n"));
    QCOMPARE(f.ui.titles, QStringList{ "news" });
    // The link checks are asked for by the files themselves, not by the names shown.
    QSignalSpy checks(&w, &FileListWindow::checkLinksRequested);
    Child<QAction>(&w, "mnuCheckLinks")->trigger();
    Child<QAction>(&w, "mnuCheckAllLinks")->trigger();
    QCOMPARE(checks.size(), 2);
    QCOMPARE(checks.at(0).at(0).toStringList(), QStringList{ "news.url" });
    QCOMPARE(checks.at(1).at(0).toStringList(), (QStringList{ "NEWS.URL", "news.url" }));
}

// The window opens on the subject the main window shows, so that a command on the
// selection (CHECK LINKS, Rename, Remove) acts on it; the first entry otherwise.
void TestSubjectWindows::listOpensOnTheCurrentSubject_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("current"); // relative to the data directory; empty: none
    QTest::addColumn<QString>("selected");
    const QStringList three{ "LINUX.URL", "MUSIC.URL", "NEWS.URL" };
    QTest::newRow("the current subject") << three << "MUSIC.URL"
                                         << "MUSIC";
    QTest::newRow("the last one") << three << "NEWS.URL"
                                  << "NEWS";
    QTest::newRow("stored in other letters")
        << QStringList{ "linux.url", "music.url" } << "MUSIC.URL"
        << "music";
    QTest::newRow("of case twins, the exact name")
        << QStringList{ "A.URL", "NEWS.URL", "news.url" } << "NEWS.URL"
        << "NEWS";
    QTest::newRow("no current subject") << three << ""
                                        << "LINUX";
    QTest::newRow("current subject gone") << three << "SPORT.URL"
                                          << "LINUX";
    QTest::newRow("current file outside the data directory") << three << "../MUSIC.URL"
                                                             << "LINUX";
}

void TestSubjectWindows::listOpensOnTheCurrentSubject()
{
    QFETCH(QStringList, files);
    QFETCH(QString, current);
    QFETCH(QString, selected);
    SubjectFixture f;
    Lay(f, files);
    if (current.startsWith(QLatin1String("../")))
        f.write(f.data(current), "outside");
    if (!current.isEmpty())
        f.state.currentFileName = f.data(current);
    FileListWindow w(f.state, f.ui);
    Show(&w);
    QCOMPARE(Selected(&w), selected);
    QVERIFY(Child<QPushButton>(&w, "cmdUseSelectedFile")->hasFocus());
    QSignalSpy checks(&w, &FileListWindow::checkLinksRequested);
    Child<QAction>(&w, "mnuCheckLinks")->trigger();
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks.at(0).at(0).toStringList(),
        QStringList{
            Child<QListWidget>(&w, "List1")->currentItem()->data(Qt::UserRole).toString() });
    QCOMPARE(checks.at(0).at(0).toStringList().constFirst().chopped(4), selected);
    QVERIFY(f.ui.messages.isEmpty());
}

void TestSubjectWindows::renameShowsTheNewName()
{
    SubjectFixture f;
    Lay(f, { "NEWS.URL", "Art.url" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    Child<QListWidget>(&w, "List1")->setCurrentRow(1);
    f.ui.nameAnswers.enqueue({ QStringLiteral(" Sport ") });
    Child<QAction>(&w, "mnuRename")->trigger();
    QCOMPARE(f.ui.nameRequests.size(), 1);
    QCOMPARE(f.ui.nameRequests.at(0).given, QStringLiteral("NEWS"));
    QCOMPARE(Entries(&w), (QStringList{ "Art", "Sport" }));
    QCOMPARE(f.read(f.data("Sport.URL")), QByteArray("NEWS.URL"));
    QVERIFY(f.ui.messages.isEmpty());
}

void TestSubjectWindows::fileDeletedWhileOpen()
{
    SubjectFixture f;
    Lay(f, { "a.url", "b.url" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    QVERIFY(QFile::remove(f.data("a.url")));

    // Renaming a file that is gone asks nothing and shows the list as it now is.
    Child<QAction>(&w, "mnuRename")->trigger();
    QVERIFY(f.ui.nameRequests.isEmpty());
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(Entries(&w), QStringList{ "b" });

    // Removing one that is gone: the question, then nothing to move and no error.
    QVERIFY(QFile::remove(f.data("b.url")));
    f.ui.answers.enqueue(Answer::Ok);
    Child<QAction>(&w, "mnuRemove")->trigger();
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(Entries(&w), QStringList());
    QVERIFY(!Child<QPushButton>(&w, "cmdUseSelectedFile")->isEnabled());
    QVERIFY(!QFileInfo::exists(f.data("REMOVED/b.url")));
}

void TestSubjectWindows::dataDirectoryRemovedWhileOpen()
{
    SubjectFixture f;
    Lay(f, { "a.url" });
    FileListWindow w(f.state, f.ui);
    Show(&w);
    QVERIFY(QDir(f.state.dataDirectory).removeRecursively());

    // Creating fails where the folder was; the list then comes from the new folder.
    f.ui.nameAnswers.enqueue({ QStringLiteral("News") });
    QTest::keyClick(Child<QListWidget>(&w, "List1"), Qt::Key_Insert);
    QCOMPARE(f.ui.messageTexts(), QStringList{ "Error: 76. Path not found" });
    QCOMPARE(f.state.dataDirectory, f.state.programDirectory + QStringLiteral("data/"));
    QCOMPARE(Entries(&w), QStringList());

    f.ui.nameAnswers.enqueue({ QStringLiteral("News") });
    QTest::keyClick(Child<QListWidget>(&w, "List1"), Qt::Key_Insert);
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(Entries(&w), QStringList{ "NEWS" });
    QVERIFY(QFileInfo::exists(f.state.programDirectory + QStringLiteral("data/NEWS.URL")));
}

void TestSubjectWindows::copyInShowsTheCopy()
{
    SubjectFixture f;
    Lay(f, { "b.url" });
    f.write(f.tmp.path() + QStringLiteral("/Away.url"), "away");
    FileListWindow w(f.state, f.ui);
    Show(&w);
    f.ui.openAnswers.enqueue(f.tmp.path() + QStringLiteral("/Away.url"));
    Child<QAction>(&w, "mnuCopy")->trigger();
    QCOMPARE(Entries(&w), (QStringList{ "Away", "b" }));
    QCOMPARE(f.read(f.data("Away.url")), QByteArray("away"));
    // The source vanished before the copy: reported once, the list as it was.
    f.ui.openAnswers.enqueue(f.tmp.path() + QStringLiteral("/Gone.url"));
    Child<QAction>(&w, "mnuCopy")->trigger();
    QCOMPARE(f.ui.messageTexts(), QStringList{ "Error: 53. File not found" });
    QCOMPARE(Entries(&w), (QStringList{ "Away", "b" }));
}

// Find Links and the bookmark commands are asked for, once, with the selected subject;
// the list window itself opens nothing and asks nothing.
void TestSubjectWindows::listAsksForHigherWindows_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("request");
    QTest::newRow("find") << "mnuFind"
                          << "find";
    QTest::newRow("export all") << "mnuExportBookmarks"
                                << "export:";
    QTest::newRow("export selected") << "mnuExportSelected"
                                     << "export:SPORT";
    QTest::newRow("import") << "mnuImportBookmarks"
                            << "import";
}

void TestSubjectWindows::listAsksForHigherWindows()
{
    QFETCH(QString, item);
    QFETCH(QString, request);
    SubjectFixture f;
    Lay(f, { QStringLiteral("NEWS.URL"), QStringLiteral("SPORT.URL") });
    FileListWindow w(f.state, f.ui);
    Child<QListWidget>(&w, "List1")->setCurrentRow(1);
    QStringList requests;
    connect(&w, &FileListWindow::findLinksRequested, &w,
        [&] { requests.append(QStringLiteral("find")); });
    connect(&w, &FileListWindow::exportBookmarksRequested, &w,
        [&](const QString &name) { requests.append(QStringLiteral("export:") + name); });
    connect(&w, &FileListWindow::importBookmarksRequested, &w,
        [&] { requests.append(QStringLiteral("import")); });

    w.findChild<QAction *>(item)->trigger();
    QCOMPARE(requests, QStringList{ request });
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(Entries(&w), (QStringList{ "NEWS", "SPORT" }));
}

// The list window with the program's own dialogs: "New File" and the confirmation open
// over it and are answered there.
void TestSubjectWindows::realDialogsOverTheList()
{
    SubjectFixture f;
    QtUserInterface ui;
    FileListWindow w(f.state, ui);
    Show(&w);

    QWidget *parentSeen = nullptr;
    WhenModalShown([&](QWidget *form) {
        parentSeen = form->parentWidget();
        if (auto *box = form->findChild<QLineEdit *>(QStringLiteral("txtFileName"))) {
            QTest::keyClicks(box, QStringLiteral("News"));
            QTest::keyClick(box, Qt::Key_Return);
        }
        if (form->isVisible())
            form->close();
    });
    QTest::keyClick(Child<QListWidget>(&w, "List1"), Qt::Key_Insert);
    QCOMPARE(parentSeen, static_cast<QWidget *>(&w));
    QCOMPARE(Entries(&w), QStringList{ "NEWS" });

    QString question;
    WhenModalShown([&](QWidget *form) {
        if (auto *box = qobject_cast<QMessageBox *>(form)) {
            question = box->text();
            box->button(QMessageBox::Ok)->click();
        } else {
            form->close();
        }
    });
    QTest::keyClick(Child<QListWidget>(&w, "List1"), Qt::Key_Delete);
    QVERIFY(question.startsWith(QLatin1String("The selected file, \"NEWS\"")));
    QCOMPARE(Entries(&w), QStringList());
    QVERIFY(QFileInfo::exists(f.data("REMOVED/NEWS.URL")));
}

void TestSubjectWindows::viewerLayout()
{
    SubjectFixture f;
    f.state.currentFileName = SubjectFilePath(f.state, QStringLiteral("news"));
    f.state.currentFileText = QStringLiteral("\r\n");
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    QCOMPARE(w.objectName(), QStringLiteral("frmFileDisplay"));
    QCOMPARE(w.windowTitle(), f.data("NEWS.URL"));
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QVERIFY(text->hasFocus());
    // An empty file shows as one empty line.
    QCOMPARE(text->toPlainText(), QStringLiteral("\n"));
    QVERIFY(!w.textModified());
    QVERIFY(!text->isReadOnly());
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The text box covers everything below the menu bar.
    auto *bar = w.findChild<QMenuBar *>();
    QVERIFY(bar);
    QCOMPARE(text->geometry(), QRect(0, bar->height(), w.width(), w.height() - bar->height()));
    QCOMPARE(text->size(), QSize(Twips(7365), Twips(4020)));
    QCOMPARE(Child<QAction>(&w, "mnuClose")->text(), QStringLiteral("&Close!"));
    QVERIFY(!Child<QAction>(&w, "mnuClose")->menu());
    QVERIFY(f.ui.cursorChanges.contains(UserInterface::Cursor::Busy));
    QCOMPARE(f.ui.currentCursor, UserInterface::Cursor::Default);
    w.close();
}

// What the user does, how the window is closed, and what is on disk and in memory after.
void TestSubjectWindows::viewerWritesOnlyAfterAChange_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QString>("inMemory");

    // The disk holds a,A and b,B; memory holds them as loading left them.
    const QByteArray untouched("\r\na,A\r\nb,B\r\n\r\n");
    const QString loaded = QStringLiteral("a,A\r\nb,B\r\n");
    QTest::newRow("nothing, Close!") << ""
                                     << "menu" << untouched << loaded;
    QTest::newRow("nothing, close box") << ""
                                        << "box" << untouched << loaded;
    QTest::newRow("type and delete, Close!")
        << "x\b"
        << "menu" << QByteArray("a,A\r\nb,B\r\n\r\n") << loaded;
    QTest::newRow("type and delete, Alt+C") << "x\b"
                                            << "alt" << QByteArray("a,A\r\nb,B\r\n\r\n") << loaded;
    QTest::newRow("type and delete, close box")
        << "x\b"
        << "box" << QByteArray("a,A\r\nb,B\r\n\r\n") << loaded;
    QTest::newRow("new line typed at the end")
        << "c,C"
        << "menu" << QByteArray("a,A\r\nb,B\r\nc,C\r\n") << "a,A\r\nb,B\r\nc,C";
    QTest::newRow("everything deleted") << "<all>"
                                        << "menu" << QByteArray("\r\n") << "";
    QTest::newRow("no-break space typed")
        << QStringLiteral("\u00A0") << "menu" << QByteArray("a,A\r\nb,B\r\n\xC2\xA0\r\n")
        << QStringLiteral("a,A\r\nb,B\r\n\u00A0");
}

void TestSubjectWindows::viewerWritesOnlyAfterAChange()
{
    QFETCH(QString, edit);
    QFETCH(QString, closing);
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, inMemory);

    SubjectFixture f;
    SetCurrentFile(f, "\r\na,A\r\nb,B\r\n\r\n", QStringLiteral("a,A\r\nb,B\r\n"));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    text->moveCursor(QTextCursor::End);
    if (edit == QLatin1String("<all>")) {
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Delete);
    } else {
        for (const QChar c : edit) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(text, Qt::Key_Backspace);
            else
                QTest::keyClicks(text, QString(c));
        }
    }
    QCOMPARE(w.textModified(), !edit.isEmpty());
    if (closing == QLatin1String("menu"))
        Child<QAction>(&w, "mnuClose")->trigger();
    else if (closing == QLatin1String("alt"))
        QTest::keyClick(text, Qt::Key_C, Qt::AltModifier);
    else
        w.close();
    QTRY_VERIFY(!w.isVisible());

    QCOMPARE(f.read(f.data("NEWS.URL")), onDisk);
    QCOMPARE(f.state.currentFileText, inMemory);
    QVERIFY(f.ui.messages.isEmpty());
}

// A text in a text box and back, before and after an edit at its end: the characters the
// box cannot hold as themselves come back as they were, and symbols that stand for
// themselves stay symbols.
void TestSubjectWindows::textBoxGivesBackItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("lines") << "a\r\nb\r\n";
    QTest::newRow("nothing") << "";
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("u,a\u2028b\u2029c\r\nv,d\r\n");
    QTest::newRow("noncharacters the box uses itself") << QStringLiteral("x\uFDD0y\uFDD1z\r\n");
    QTest::newRow("lone CR and LF") << "a\rb\nc\r\r\nd\n";
    QTest::newRow("a literal LF symbol beside a real LF")
        << QStringLiteral("a\u240Ab\nc\u240A\r\n\u240A\n");
    QTest::newRow("stand-in symbols for themselves")
        << QStringLiteral("\u240D\r\u2424\u2028\u00B6\u2029\uFFFD\uFDD0\u00A0");
}

void TestSubjectWindows::textBoxGivesBackItsText()
{
    QFETCH(QString, text);
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("before"));
    ShowTextInBox(&box, text);
    QCOMPARE(TextFromBox(&box), text);
    QVERIFY(!box.document()->isModified());
    QVERIFY(!box.document()->isUndoAvailable());

    // Typed at the end, a literal symbol stays one, even right after a stand-in.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, WaitLimitMs));
    box.moveCursor(QTextCursor::End);
    // As a keyboard with these symbols types them (QTest knows Latin-1 keys only).
    for (const QChar c : QStringLiteral("\u240A\u00B6x")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
    QCOMPARE(TextFromBox(&box), text + QStringLiteral("\u240A\u00B6x"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(TextFromBox(&box), text + QStringLiteral("\u240A\u00B6x\r\n"));
    // Undone, the text is what it was, stand-ins and all.
    for (int i = 0; i < 4; ++i)
        box.undo();
    QCOMPARE(TextFromBox(&box), text);
}

// Cut or copied and pasted inside the box, a stand-in still stands for its character and a
// literal symbol is still itself; a copy for other programs holds the symbols as shown.
void TestSubjectWindows::textBoxCopiesKeepStandIns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("shown"); // what the clipboard holds for other programs
    QTest::addColumn<QString>("after"); // pasted at the end
    QTest::newRow("a lone LF moved to the end")
        << "a\nb,c\r\n"
        << 1 << 1 << true << QStringLiteral("\u240A") << "ab,c\r\n\n";
    QTest::newRow("a paragraph separator copied with its neighbours")
        << QStringLiteral("x\u2029y") << 0 << 3 << false << QStringLiteral("x\u00B6y")
        << QStringLiteral("x\u2029yx\u2029y");
    QTest::newRow("a literal LF symbol beside a real lone LF")
        << QStringLiteral("\u240A\n") << 0 << 2 << false << QStringLiteral("\u240A\u240A")
        << QStringLiteral("\u240A\n\u240A\n");
    QTest::newRow("across a line break, no-break space kept")
        << QStringLiteral("a\u00A0\rb\r\nc") << 1 << 4 << true << QStringLiteral("\u00A0\u240Db\n")
        << QStringLiteral("ac\u00A0\rb\r\n");
}

void TestSubjectWindows::textBoxCopiesKeepStandIns()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, cut);
    QFETCH(QString, shown);
    QFETCH(QString, after);
    MarkedTextBox box;
    ShowTextInBox(&box, text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, WaitLimitMs));
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    cut ? box.cut() : box.copy();
    QCOMPARE(QApplication::clipboard()->text(), shown);
    box.moveCursor(QTextCursor::End);
    box.paste();
    QCOMPARE(TextFromBox(&box), after);

    // The same symbols pasted from another program are themselves.
    QApplication::clipboard()->setText(shown);
    box.moveCursor(QTextCursor::End);
    box.paste();
    QString literal = shown;
    literal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QCOMPARE(TextFromBox(&box), after + literal);
}

// A viewer write-back keeps U+2028/U+2029 and literal symbols inside their entries: one
// entry stays one line.
void TestSubjectWindows::viewerKeepsCharactersThatAreNoLineBreaks()
{
    SubjectFixture f;
    const QString lines = QStringLiteral(
        "https://a.example/,Title\u2028javascript:alert(1)\u2029x\r\nhttps://b.example/,"
        "\u240A and a real\nLF\r\n");
    SetCurrentFile(f, lines.toUtf8(), lines);
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QCOMPARE(text->blockCount(), 3);
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("c,C"));
    Child<QAction>(&w, "mnuClose")->trigger();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(f.read(f.data("NEWS.URL")), (lines + QStringLiteral("c,C\r\n")).toUtf8());
}

void TestSubjectWindows::viewerWriteFails()
{
    SubjectFixture f;
    SetCurrentFile(f, "a\r\n", QStringLiteral("a\r\n"));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    QVERIFY(QFile::setPermissions(f.data("NEWS.URL"), QFileDevice::ReadOwner));
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QTest::keyClicks(text, QStringLiteral("z"));
    w.close();
    // Reported once, naming the file; the window stays open with the edit.
    QCOMPARE(f.ui.messages.size(), 1);
    QVERIFY(f.ui.lastMessage().text.startsWith(
        QStringLiteral("Error: 70. Permission denied\r\n\r\nThe file ") + f.data("NEWS.URL")));
    QVERIFY(w.isVisible());
    QCOMPARE(text->toPlainText(), QStringLiteral("za\n"));
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("a\r\n"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("a\r\n"));

    // Once the file may be written, closing again writes it.
    QVERIFY(QFile::setPermissions(
        f.data("NEWS.URL"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    Child<QAction>(&w, "mnuClose")->trigger();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("za\r\n\r\n"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("za\r\n"));
}

// A disk that stays full must not hold the viewer open: each failed write asks once
// whether to close without saving; No, the default, keeps the text to be copied out.
void TestSubjectWindows::viewerClosesUnsavedAfterAFailedWrite_data()
{
    QTest::addColumn<bool>("menu"); // Close! in the menu; else the window's own close
    QTest::newRow("Close!") << true;
    QTest::newRow("close box") << false;
}

void TestSubjectWindows::viewerClosesUnsavedAfterAFailedWrite()
{
    QFETCH(bool, menu);
    Files::ScopedWriteCalls fullDisk({
        [](int, const void *, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        },
        [](int fd) { return ::fdatasync(fd); },
    });
    SubjectFixture f;
    SetCurrentFile(f, "a\r\n", QStringLiteral("a\r\n"));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QTest::keyClicks(text, QStringLiteral("z"));
    const auto close = [&] {
        if (menu)
            Child<QAction>(&w, "mnuClose")->trigger();
        else
            w.close();
    };

    close();
    QCOMPARE(f.ui.messages.size(), 1);
    const ScriptedUserInterface::Message &asked = f.ui.lastMessage();
    QCOMPARE(asked.buttons, UserInterface::Buttons::YesNo);
    QCOMPARE(asked.defaultAnswer, Answer::No);
    QCOMPARE(asked.cursorWhileShown, UserInterface::Cursor::Default);
    QVERIFY(asked.text.startsWith(QStringLiteral("Error: 61. Disk full\r\n\r\nThe file ")
        + f.data("NEWS.URL") + QStringLiteral(" was not written.")));
    QVERIFY(w.isVisible());
    // The text can be copied out.
    text->selectAll();
    text->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("za\n"));

    f.ui.answers.enqueue(Answer::Yes);
    close();
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(f.ui.messages.size(), 2);
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("a\r\n"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("a\r\n"));
}

// A read-only file is shown without a word; only writing an edit back fails, and the
// question then says why.
void TestSubjectWindows::viewerOfAReadOnlyFile()
{
    SubjectFixture f;
    SetCurrentFile(f, "a,A\r\nb,B\r\n", QStringLiteral("a,A\r\nb,B\r\n"));
    QVERIFY(QFile::setPermissions(f.data("NEWS.URL"), QFileDevice::ReadOwner));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    QVERIFY(f.ui.messages.isEmpty());
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QCOMPARE(text->toPlainText(), QStringLiteral("a,A\nb,B\n"));

    QTest::keyClicks(text, QStringLiteral("z"));
    w.close();
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.lastMessage().text.section(QStringLiteral("\r\n"), 0, 2),
        QStringLiteral("Error: 70. Permission denied\r\n\r\nThe file ") + f.data("NEWS.URL")
            + QStringLiteral(" is read-only, so your text was not written."));
    QVERIFY(w.isVisible());
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("a,A\r\nb,B\r\n"));
    f.ui.answers.enqueue(Answer::Yes);
    w.close();
    QVERIFY(!w.isVisible());
}

// Another program writes the file while the viewer is open: the user is asked before
// anything is overwritten, and each answer keeps what it promises.
void TestSubjectWindows::viewerDiskChangedWhileOpen_data()
{
    QTest::addColumn<QByteArray>("otherProgram"); // empty: the file is deleted
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QString>("currentText"); // CurrentFileText afterwards

    const QByteArray edited("a,A\r\nb,B\r\n");
    // Lines added on disk and lines typed are both kept, without a question.
    QTest::newRow("lines added: merged")
        << QByteArray("a,A\r\nz,Z\r\n") << -1 << QByteArray("a,A\r\nz,Z\r\nb,B\r\n") << false
        << "a,A\r\nz,Z\r\nb,B";
    QTest::newRow("deleted, saved again")
        << QByteArray() << int(Answer::Yes) << edited << false << "a,A\r\nb,B";
    QTest::newRow("deleted, not saved")
        << QByteArray() << int(Answer::No) << QByteArray("<missing>") << false << "a,A\r\n";
    QTest::newRow("deleted, back to editing")
        << QByteArray() << int(Answer::Cancel) << QByteArray("<missing>") << true << "a,A\r\n";
}

void TestSubjectWindows::viewerDiskChangedWhileOpen()
{
    QFETCH(QByteArray, otherProgram);
    QFETCH(int, answer);
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, stillOpen);
    QFETCH(QString, currentText);

    SubjectFixture f;
    SetCurrentFile(f, "a,A\r\n", QStringLiteral("a,A\r\n"));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    if (otherProgram.isEmpty())
        QVERIFY(QFile::remove(f.data("NEWS.URL")));
    else
        f.write(f.data("NEWS.URL"), otherProgram);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("b,B"));
    if (answer >= 0)
        f.ui.answers.enqueue(Answer(answer));
    Child<QAction>(&w, "mnuClose")->trigger();

    QCOMPARE(f.ui.messages.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const auto &question = f.ui.lastMessage();
        QCOMPARE(question.icon, UserInterface::Icon::Question);
        QCOMPARE(question.buttons, UserInterface::Buttons::YesNoCancel);
        QCOMPARE(question.defaultAnswer, Answer::Cancel);
        QVERIFY(question.text.contains(f.data("NEWS.URL")));
    }
    QCOMPARE(f.read(f.data("NEWS.URL")), onDisk);
    QCOMPARE(w.isVisible(), stillOpen);
    QCOMPARE(f.state.currentFileText, currentText);
    if (stillOpen) {
        // Back in the editor with the text as typed.
        QCOMPARE(text->toPlainText(), QStringLiteral("a,A\nb,B"));
        f.ui.answers.enqueue(Answer::No);
        w.close();
        QVERIFY(!w.isVisible());
    }
}

// The viewer moves a line that the disk keeps while it loses the lines around it: the line
// is kept whatever the answer, and the question shows it on both sides.
void TestSubjectWindows::viewerMergeKeepsLinesBothSidesHold_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("yes: the viewer's lines") << int(Answer::Yes) << QByteArray("a1,A1\r\ng,G\r\n");
    QTest::newRow("no: the disk's lines") << int(Answer::No) << QByteArray("g,G\r\n");
}

void TestSubjectWindows::viewerMergeKeepsLinesBothSidesHold()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, onDisk);

    SubjectFixture f;
    SetCurrentFile(f, "g,G\r\na1,A1\r\na2,A2\r\n", QStringLiteral("g,G\r\na1,A1\r\na2,A2\r\n"));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    text->selectAll();
    text->insertPlainText(QStringLiteral("a1,A1\ng,G"));
    f.write(f.data("NEWS.URL"), "g,G\r\n");
    f.ui.answers.enqueue(Answer(answer));
    Child<QAction>(&w, "mnuClose")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 30000);

    QCOMPARE(f.ui.messages.size(), 1);
    const QString question = f.ui.lastMessage().text;
    QVERIFY2(question.contains(QStringLiteral("On disk:\r\n    g,G\r\nIn the viewer:\r\n")),
        qPrintable(question));
    QVERIFY2(!question.contains(QStringLiteral("removed")), qPrintable(question));
    QCOMPARE(f.read(f.data("NEWS.URL")), onDisk);
}

// A Windows-1252 file edited in the viewer keeps its bytes: a letter typed and deleted
// writes every old line as it was, and the program still opens the file afterwards.
void TestSubjectWindows::viewerKeepsTheFileEncoding()
{
    SubjectFixture f;
    QByteArray old;
    while (old.size() < 31200)
        old += "http://a/,Caf\xe9 cr\xe8me \xe0 la carte\r\n";
    f.write(f.data("NEWS.URL"), old);
    f.state.currentFileName = f.data("NEWS.URL");
    LoadCurrentFile(f.state, f.ui);
    {
        FileDisplayWindow w(f.state, f.ui);
        Show(&w);
        auto *text = Child<QPlainTextEdit>(&w, "Text1");
        text->moveCursor(QTextCursor::End);
        QTest::sendKeyEvent(
            QTest::Click, text, Qt::Key_unknown, QStringLiteral("\u00e9"), Qt::NoModifier);
        QTest::keyClick(text, Qt::Key_Backspace);
        w.close();
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(f.read(f.data("NEWS.URL")), old + "\r\n");
    QVERIFY(f.ui.messages.isEmpty());
    f.state.currentFileText.clear();
    LoadCurrentFile(f.state, f.ui);
    QCOMPARE(f.state.currentFileName, f.data("NEWS.URL"));
    QVERIFY(f.ui.messages.isEmpty());
}

// An edit that would make the file too long to open again is not written: the user is
// told at close, and the viewer stays open unless the user gives the changes up.
void TestSubjectWindows::viewerNeverWritesATooLongFile_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("turns"); // the text needs UTF-8 in a Windows-1252 file
    QByteArray plain;
    while (plain.size() < 31990 - 12)
        plain += "http://a/,A\r\n";
    plain += QByteArray(31990 - plain.size() - 2, 'z') + "\r\n";
    QTest::newRow("66 bytes more") << plain << QString(66, QLatin1Char('y')) << false;
    QByteArray windows;
    while (windows.size() < 31200)
        windows += "http://a/,Caf\xe9 cr\xe8me \xe0 la carte\r\n";
    QTest::newRow("one character the code page lacks")
        << windows << QStringLiteral("\u65e5") << true;
}

void TestSubjectWindows::viewerNeverWritesATooLongFile()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, typed);
    QFETCH(bool, turns);
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), old);
    f.state.currentFileName = f.data("NEWS.URL");
    LoadCurrentFile(f.state, f.ui);
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(typed);
    // No, the default: the viewer stays open with the text as typed.
    f.ui.answers.enqueue(Answer::No);
    Child<QAction>(&w, "mnuClose")->trigger();
    QVERIFY(w.isVisible());
    QCOMPARE(f.ui.messages.size(), 1);
    const auto &told = f.ui.lastMessage();
    QCOMPARE(told.title, QStringLiteral("File Error"));
    QCOMPARE(told.buttons, UserInterface::Buttons::YesNo);
    QCOMPARE(told.defaultAnswer, Answer::No);
    QVERIFY2(told.text.contains(QStringLiteral("too big")), qPrintable(told.text));
    QCOMPARE(told.text.contains(QStringLiteral("UTF-8")), turns);
    QVERIFY(text->toPlainText().endsWith(typed));
    QCOMPARE(f.read(f.data("NEWS.URL")), old);
    // Yes: closed without saving.
    f.ui.answers.enqueue(Answer::Yes);
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(f.ui.messages.size(), 2);
    QCOMPARE(f.read(f.data("NEWS.URL")), old);
    LoadCurrentFile(f.state, f.ui);
    QCOMPARE(f.state.currentFileName, f.data("NEWS.URL"));
    QCOMPARE(f.ui.messages.size(), 2);
}

// The viewer opens on the text as last loaded, as the user left it: blanks typed around
// a line without a line break are still there the next time.
void TestSubjectWindows::viewerShowsTheTextAsLastLoaded()
{
    SubjectFixture f;
    SetCurrentFile(f, "a,A\r\n", QStringLiteral("a,A\r\n"));
    {
        FileDisplayWindow w(f.state, f.ui);
        Show(&w);
        auto *text = Child<QPlainTextEdit>(&w, "Text1");
        text->selectAll();
        text->insertPlainText(QStringLiteral("  x  "));
        w.close();
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("  x  \r\n"));
    {
        FileDisplayWindow again(f.state, f.ui);
        Show(&again);
        QCOMPARE(Child<QPlainTextEdit>(&again, "Text1")->toPlainText(), QStringLiteral("  x  "));
        QVERIFY(!Child<QLabel>(&again, "lblDiskChanged")->isVisible());
        again.close();
    }
    // Changed by another program since: still the text as loaded, and a line says so.
    f.write(f.data("NEWS.URL"), "b,B\r\n");
    FileDisplayWindow changed(f.state, f.ui);
    Show(&changed);
    QCOMPARE(Child<QPlainTextEdit>(&changed, "Text1")->toPlainText(), QStringLiteral("  x  "));
    QVERIFY(Child<QLabel>(&changed, "lblDiskChanged")->isVisible());
    changed.close();
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("b,B\r\n"));
    QVERIFY(f.ui.messages.isEmpty());
}

// A file the viewer could not read when it opened is never overwritten without asking.
void TestSubjectWindows::viewerOfAnUnreadableFileAsks()
{
    SubjectFixture f;
    const QByteArray big(32001, 'x');
    SetCurrentFile(f, big, QStringLiteral("a\r\n"));
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.lastMessage().title, QStringLiteral("File Error"));
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QCOMPARE(text->toPlainText(), QStringLiteral("a\n"));
    QTest::keyClicks(text, QStringLiteral("z"));
    f.ui.answers.enqueue(Answer::No);
    w.close();
    QVERIFY(!w.isVisible());
    QCOMPARE(f.ui.messages.size(), 2);
    QCOMPARE(f.ui.lastMessage().icon, UserInterface::Icon::Question);
    QCOMPARE(f.read(f.data("NEWS.URL")), big);
}

// A LF that does not end a line shows as a mark and is written back as it was, however
// the lines around it are edited; characters outside every 8-bit code page are written
// as UTF-8 and read back as typed.
void TestSubjectWindows::viewerKeepsLoneLineFeedsAndWritesUtf8()
{
    SubjectFixture f;
    SetCurrentFile(f, "a\nb,B\r\nc,C\r\n", QStringLiteral("a\nb,B\r\nc,C\r\n"));
    {
        FileDisplayWindow w(f.state, f.ui);
        Show(&w);
        auto *text = Child<QPlainTextEdit>(&w, "Text1");
        QCOMPARE(text->toPlainText(), QStringLiteral("a\u240Ab,B\nc,C\n"));
        text->moveCursor(QTextCursor::End);
        for (const QChar c : QStringLiteral("u,\u65E5\u672C"))
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(c), Qt::NoModifier);
        w.close();
    }
    QCOMPARE(
        f.read(f.data("NEWS.URL")), QByteArray("a\nb,B\r\nc,C\r\nu,\xE6\x97\xA5\xE6\x9C\xAC\r\n"));
    QVERIFY(f.ui.messages.isEmpty());

    // Loaded afresh (as after a restart), the viewer shows what was typed.
    f.state.currentFileText.clear();
    LoadCurrentFile(f.state, f.ui);
    QCOMPARE(f.state.currentFileText, QStringLiteral("a\nb,B\r\nc,C\r\nu,\u65E5\u672C\r\n"));
    FileDisplayWindow again(f.state, f.ui);
    Show(&again);
    QCOMPARE(Child<QPlainTextEdit>(&again, "Text1")->toPlainText(),
        QStringLiteral("a\u240Ab,B\nc,C\nu,\u65E5\u672C\n"));
    again.close();
    QVERIFY(f.ui.messages.isEmpty());
}

// NEWS.URL is current while the file is stored as news.url: the viewer shows, compares
// and writes that one file, and makes no second one beside it.
void TestSubjectWindows::viewerWritesTheFileAsStored()
{
    SubjectFixture f;
    f.write(f.data("news.url"), "a,A\r\n");
    f.state.currentFileName = SubjectFilePath(f.state, QStringLiteral("news"));
    f.state.currentFileText = QStringLiteral("a,A\r\n");
    FileDisplayWindow w(f.state, f.ui);
    Show(&w);
    auto *text = Child<QPlainTextEdit>(&w, "Text1");
    QCOMPARE(text->toPlainText(), QStringLiteral("a,A\n"));
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral("b,B"));
    w.close();
    QVERIFY(!w.isVisible());
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(SubjectFixture::entries(f.state.dataDirectory), QStringList{ "news.url" });
    QCOMPARE(f.read(f.data("news.url")), QByteArray("a,A\r\nb,B\r\n"));
}

QTEST_MAIN(TestSubjectWindows)
#include "tst_subjectwindows.moc"
