// The list window's bookmark commands: where they sit in the File menu, and that each
// reaches its procedure (through the requests the shell connects) with the window's
// selection and refreshes the list after an import.

#include "bookmarks/bookmarkfile.h"
#include "shell/filelistrequests.h"
#include "subjectfixture.h"
#include "subjects/filelistwindow.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>

using Answer = UserInterface::Answer;

// Each slot builds its own fixture and window and connects the requests the way the shell does, so
// one test leaves no state for the next and the menu is checked as the program wires it.
class TestBookmarkMenu : public QObject {
    Q_OBJECT

private slots:
    void menuItems();
    void exportSelected();
    void importRefreshesTheList();
};

void TestBookmarkMenu::menuItems()
{
    SubjectFixture f;
    FileListWindow w(f.state, f.ui);
    // The actions reach their procedures only through what is connected here; a window left
    // unconnected would give checks that cannot tell a broken procedure from an unwired one.
    ConnectFileListRequests(w, f.state, f.ui);
    const QMenu *menu = w.findChild<QMenu *>(QStringLiteral("mnuFile"));
    QVERIFY(menu);
    QStringList captions;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            captions.append(action->objectName() + QLatin1Char('=') + action->text());
    }
    // Only the items after Find are compared, so items above it may change freely; if Find were
    // missing, indexOf gives -1, mid(0) takes the whole menu and the comparison fails.
    QCOMPARE(captions.mid(captions.indexOf(QStringLiteral("mnuFind=&FIND...")) + 1),
        (QStringList{ QStringLiteral("mnuExportBookmarks=&EXPORT BOOKMARKS..."),
            QStringLiteral("mnuExportSelected=EXPORT &SELECTED..."),
            QStringLiteral("mnuImportBookmarks=&IMPORT BOOKMARKS..."),
            QStringLiteral("mnuCheckLinks=CHECK &LINKS..."),
            QStringLiteral("mnuCheckAllLinks=CHECK &ALL LINKS...") }));
    // Every item of the menu has its own access key.
    QStringList keys;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // mnemonic takes the letter after the ampersand, so "&FIND..." gives Alt+F; a caption with
        // no ampersand gives an empty sequence and fails the first check, and a letter used twice
        // fails the second.
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
        QVERIFY2(!keys.contains(key.toString()), qPrintable(action->text()));
        keys.append(key.toString());
    }
    // With nothing selected there is nothing to export.
    w.findChild<QAction *>(QStringLiteral("mnuExportSelected"))->trigger();
    // No save request and no message: with no row selected, the export stops before asking for a
    // file name.
    QVERIFY(f.ui.saveRequests.isEmpty() && f.ui.messages.isEmpty());
}

void TestBookmarkMenu::exportSelected()
{
    SubjectFixture f;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n"),
        QStringLiteral("SPORT.URL=https://b.example/,B\r\n") });
    FileListWindow w(f.state, f.ui);
    ConnectFileListRequests(w, f.state, f.ui);
    // Row 1 is expected to be the second laid file, SPORT, which the folder name read back below
    // confirms.
    w.findChild<QListWidget *>(QStringLiteral("List1"))->setCurrentRow(1);
    const QString file = f.tmp.path() + QStringLiteral("/sport.html");
    // The queued path answers the save dialog, so the export writes there without anyone typing.
    f.ui.saveAnswers.enqueue(file);
    w.findChild<QAction *>(QStringLiteral("mnuExportSelected"))->trigger();
    const BookmarkFileContent content = ReadBookmarks(f.read(file));
    QCOMPARE(content.folders.size(), 1);
    QCOMPARE(content.folders.at(0).name, QStringLiteral("SPORT"));
}

void TestBookmarkMenu::importRefreshesTheList()
{
    SubjectFixture f;
    FileListWindow w(f.state, f.ui);
    ConnectFileListRequests(w, f.state, f.ui);
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    f.write(file,
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><H3>Travel</H3><DL><p>"
        "<DT><A HREF=\"https://c.example/\">C</A></DL><p></DL><p>");
    f.ui.openAnswers.enqueue(file);
    // The open dialog takes the queued path; Ok then accepts the import's summary question.
    f.ui.answers.enqueue(Answer::Ok);
    w.findChild<QAction *>(QStringLiteral("mnuImportBookmarks"))->trigger();
    const QListWidget *list = w.findChild<QListWidget *>(QStringLiteral("List1"));
    // The list started empty; one row, the folder Travel shown in capitals, proves it was
    // refreshed after the import wrote the file.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("TRAVEL"));
}

// QTEST_MAIN starts a widget application, which the window and its menus need.
QTEST_MAIN(TestBookmarkMenu)
#include "tst_bookmarkmenu.moc"
