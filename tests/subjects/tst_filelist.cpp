#include "common/failuretrap.h"
#include "foreignfiles.h"
#include "platform/errors.h"
#include "subjectfixture.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplay.h"
#include "subjects/filelist.h"

#include <QTest>

using Icon = UserInterface::Icon;
using Answer = UserInterface::Answer;

// Each private slot is one test case; a slot ending in _data supplies the rows QFETCH reads in the
// slot of the same name without that suffix.
class TestFileList : public QObject {
    Q_OBJECT

private slots:
    void readFileList();
    void readFileListRecovers_data();
    void readFileListRecovers();
    void readFileListWithoutAnyFolder();
    void useSubjectFile();
    void useSubjectFileDeletedFromDisk();
    void useAndViewEveryLineEnd_data();
    void useAndViewEveryLineEnd();
    void caseTwins_data();
    void caseTwins();
    void copyIn_data();
    void copyIn();
    void renameListedFile();
    void removeListedFile_data();
    void removeListedFile();
    void boxText_data();
    void boxText();
    void writeEditedText();
};

void TestFileList::readFileList()
{
    SubjectFixture f;
    // Three names end in .url in different letter cases and one does not; only the .url ones may
    // be listed.
    for (const char *name : { "sport.url", "NEWS.URL", "Art.Url", "notes.txt" })
        f.write(f.data(QString::fromLatin1(name)), "x");
    FailureTrap trap(f.ui);
    // Listed names lose their extension but keep their letter case, and notes.txt is left out.
    QCOMPARE(ReadFileList(f.state, trap), (QStringList{ "Art", "NEWS", "sport" }));
    QVERIFY(!trap.hasPending());
}

// What the data directory setting is before the list is read: unset, a folder that was
// deleted, a file; and whether the program directory already holds a "DATA" folder.
void TestFileList::readFileListRecovers_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("upperCaseFolderExists");
    QTest::newRow("unset") << "" << false;
    QTest::newRow("deleted") << "deleted" << false;
    QTest::newRow("a file") << "file" << false;
    QTest::newRow("deleted, DATA there") << "deleted" << true;
}

void TestFileList::readFileListRecovers()
{
    QFETCH(QString, setting);
    QFETCH(bool, upperCaseFolderExists);
    SubjectFixture f;
    // The fixture's own data directory is removed first, so only the setting laid out below
    // decides what ReadFileList finds.
    QVERIFY(QDir(f.state.dataDirectory).removeRecursively());
    if (setting.isEmpty()) {
        f.state.dataDirectory.clear();
    } else if (setting == QLatin1String("file")) {
        // The setting ends in a slash but names a regular file, so it cannot be used as a folder.
        f.state.dataDirectory = f.tmp.path() + QStringLiteral("/plain/");
        f.write(f.tmp.path() + QStringLiteral("/plain"), "x");
    } else {
        f.state.dataDirectory = f.tmp.path() + QStringLiteral("/gone/");
    }
    // With no DATA folder present, the expected recovery is a lower-case data/ under the program
    // directory, with an empty list.
    QString expectedDirectory = f.state.programDirectory + QStringLiteral("data/");
    QStringList expectedNames;
    if (upperCaseFolderExists) {
        QDir().mkpath(f.state.programDirectory + QStringLiteral("DATA"));
        f.write(f.state.programDirectory + QStringLiteral("DATA/NEWS.URL"), "x");
        // An existing upper-case DATA folder is taken over with its contents, so NEWS.URL shows up
        // as NEWS.
        expectedDirectory = f.state.programDirectory + QStringLiteral("DATA/");
        expectedNames = QStringList{ "NEWS" };
    }

    FailureTrap trap(f.ui);
    QCOMPARE(ReadFileList(f.state, trap), expectedNames);
    QVERIFY(!trap.hasPending()); // recovered without a message
    QCOMPARE(f.state.dataDirectory, expectedDirectory);
    // Whatever directory was chosen must exist afterwards, not only be recorded in the state.
    QVERIFY(QFileInfo(f.state.dataDirectory).isDir());
}

void TestFileList::readFileListWithoutAnyFolder()
{
    SubjectFixture f;
    // The program directory cannot be made: a file stands where it should be.
    f.write(f.tmp.path() + QStringLiteral("/prog"), "x");
    f.state.programDirectory = f.tmp.path() + QStringLiteral("/prog/");
    f.state.dataDirectory.clear();
    FailureTrap trap(f.ui);
    QCOMPARE(ReadFileList(f.state, trap), QStringList());
    // Here recovery fails, and the failure is left pending in the trap rather than shown, with an
    // empty list returned.
    QCOMPARE(trap.pending(), ErrorNumber::PathNotFound);
    // The checked failure is dropped so it is not reported later.
    trap.clear();
}

void TestFileList::useSubjectFile()
{
    SubjectFixture f;
    // The file is lower-case news.url and holds a leading blank line, spaces around the one entry
    // and a trailing blank line.
    f.write(f.data("news.url"), "\r\n a,b  \r\n\r\n");
    UseSubjectFile(f.state, f.ui, QStringLiteral("news"));
    // The current name is expected in upper case, NEWS.URL, though the file on disk and the name
    // passed are lower case.
    QCOMPARE(f.state.currentFileName, f.data("NEWS.URL"));
    // "\r\n a,b  \r\n\r\n" becomes "a,b\r\n": both blank lines are dropped, the spaces are
    // trimmed, and one CR LF ends the line.
    QCOMPARE(f.state.currentFileText, QStringLiteral("a,b\r\n"));
    QCOMPARE(f.ui.titles, QStringList{ "NEWS" });
    // The view is enabled exactly once per use.
    QCOMPARE(f.ui.viewEnabledCount, 1);
    QVERIFY(f.ui.messages.isEmpty());
}

void TestFileList::useSubjectFileDeletedFromDisk()
{
    SubjectFixture f;
    // Listed a moment ago, deleted since: it is made again, empty, and becomes current.
    UseSubjectFile(f.state, f.ui, QStringLiteral("News"));
    QCOMPARE(f.state.currentFileName, f.data("NEWS.URL"));
    // An empty subject file still reads as one line end.
    QCOMPARE(f.state.currentFileText, QStringLiteral("\r\n"));
    // The recreated file takes the upper-case name NEWS.URL, not the "News" that was passed.
    QCOMPARE(f.entries(f.state.dataDirectory), QStringList{ "NEWS.URL" });
    QVERIFY(f.ui.messages.isEmpty());
}

// Files written by other programs (LF line ends, a byte-order mark) load and show with
// their lines apart and without the mark, whether chosen in the list or opened in the
// viewer.
void TestFileList::useAndViewEveryLineEnd_data()
{
    // The shared rows supply the "file" column: raw bytes of the same two entries in the forms
    // other programs write.
    AddForeignSubjectFileRows();
}

void TestFileList::useAndViewEveryLineEnd()
{
    QFETCH(QByteArray, file);
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), file);
    UseListedFile(f.state, f.ui, QStringLiteral("NEWS.URL"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("a,Alpha\r\nb,Beta\r\n"));
    const ViewedFile viewed = ReadViewedFile(f.state, f.ui, f.state.currentFileName);
    QVERIFY(viewed.shown);
    QCOMPARE(viewed.text, QStringLiteral("a,Alpha\r\nb,Beta\r\n"));
    // The viewer keeps the bytes exactly as on disk, while its text is normalised to CR LF without
    // the mark.
    QCOMPARE(viewed.bytes, file);
    QVERIFY(f.ui.messages.isEmpty());
}

// NEWS.URL and news.url side by side: two entries, and each command acts on the file its
// entry came from. The current file, the command, the entry, and what follows.
void TestFileList::caseTwins_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("currentText");

    // Each "name=content" entry is laid out by f.lay; the contents upper and lower show which twin
    // a file came from.
    const QStringList both{ "NEWS.URL=upper", "news.url=lower" };
    // "current" empty means no file is current; "NEWS" sets only the current name; any other value
    // is used through UseListedFile first.
    QTest::newRow("use news") << ""
                              << "use"
                              << "news.url" << both << "lower\r\n";
    QTest::newRow("use NEWS") << ""
                              << "use"
                              << "NEWS.URL" << both << "upper\r\n";
    // The upper-case twin is current, yet the lower-case entry may still be moved into REMOVED.
    QTest::newRow("remove news while NEWS is current")
        << "NEWS"
        << "remove"
        << "news.url" << QStringList{ "NEWS.URL=upper", "REMOVED/", "REMOVED/news.url=lower" }
        << "";
    QTest::newRow("remove NEWS while news is current")
        << "news.url"
        << "remove"
        << "NEWS.URL" << QStringList{ "REMOVED/", "REMOVED/NEWS.URL=upper", "news.url=lower" }
        << "";
    // Removing the entry that is itself current is refused, so both files stay; the message is
    // checked at the end of caseTwins.
    QTest::newRow("news in use") << "news.url"
                                 << "remove"
                                 << "news.url" << both << "";
    // Rename keeps the extension's letter case: news.url becomes Other.url, and in the next row
    // NEWS.URL becomes Other.URL.
    QTest::newRow("rename news") << "NEWS"
                                 << "rename"
                                 << "news.url" << QStringList{ "NEWS.URL=upper", "Other.url=lower" }
                                 << "";
    QTest::newRow("rename NEWS") << ""
                                 << "rename"
                                 << "NEWS.URL" << QStringList{ "Other.URL=upper", "news.url=lower" }
                                 << "";
}

void TestFileList::caseTwins()
{
    QFETCH(QString, current);
    QFETCH(QString, command);
    QFETCH(QString, entry);
    QFETCH(QStringList, after);
    QFETCH(QString, currentText);

    SubjectFixture f;
    f.lay({ "NEWS.URL=upper", "news.url=lower" });
    FailureTrap trap(f.ui);
    // Unlike ReadFileList, this listing keeps each twin's extension, so the two stay apart.
    QCOMPARE(ReadListedFiles(f.state, trap), (QStringList{ "NEWS.URL", "news.url" }));
    if (current == QLatin1String("NEWS"))
        f.state.currentFileName = SubjectFilePath(f.state, current);
    else if (!current.isEmpty())
        UseListedFile(f.state, f.ui, current);
    // Both answers are queued for every row: Ok for the removal question, "Other" for the rename
    // dialog; rows that ask nothing leave them unused.
    f.ui.answers.enqueue(Answer::Ok);
    f.ui.nameAnswers.enqueue({ QStringLiteral("Other") });
    if (command == QLatin1String("use")) {
        UseListedFile(f.state, f.ui, entry);
        QCOMPARE(f.state.currentFileText, currentText);
        // The title is the entry without its four-character extension, in its own case: "news.url"
        // gives "news".
        QCOMPARE(f.ui.titles.last(), entry.chopped(4));
    } else if (command == QLatin1String("remove")) {
        RemoveListedFile(f.state, f.ui, entry);
    } else {
        RenameListedFile(f.state, f.ui, entry);
    }
    QStringList actual;
    // collect walks the data directory into "name=content" entries with folders as "name/", the
    // form the after lists use.
    SubjectFixture::collect(f.state.dataDirectory, QString(), actual);
    QCOMPARE(actual, after);
    if (QTest::currentDataTag() == QLatin1String("news in use"))
        QCOMPARE(f.ui.lastMessage().text,
            QStringLiteral("The file you want to remove is in use and cannot be removed."));
}

// The file chosen in the open dialog ("" cancelled; relative to an outside folder), the
// files in the data directory before and after, the result and the message.
void TestFileList::copyIn_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("message");

    // The refusal shown when a name is already taken, compared in letter case as well.
    const QString taken
        = QStringLiteral("That file name already exists in the data directory. "
                         "Please rename the existing file, or select another file.");
    const QStringList none;
    QTest::newRow("cancelled") << "" << none << none << false << "";
    QTest::newRow("letter case kept")
        << "Links.url" << none << QStringList{ "Links.url=links" } << true << "";
    // Links.url is refused because LINKS.URL is there, though the two names differ in case.
    QTest::newRow("name taken in another case")
        << "Links.url" << QStringList{ "LINKS.URL=mine" } << QStringList{ "LINKS.URL=mine" }
        << false << taken;
    QTest::newRow("a file of the data directory itself")
        << "<data>/LINKS.URL" << QStringList{ "LINKS.URL=mine" } << QStringList{ "LINKS.URL=mine" }
        << false << taken;
    // A file outside the dialog's *.url filter is still copied when chosen.
    QTest::newRow("not a .url file")
        << "notes.txt" << none << QStringList{ "notes.txt=notes" } << true << "";
    QTest::newRow("no extension") << "README" << none << QStringList{ "README=readme" } << true
                                  << "";
    // The copy fails, yet the result is still true, and the error arrives only through the trap.
    QTest::newRow("source vanished")
        << "gone.url" << none << none << true << QStringLiteral("Error: 53. File not found");
}

void TestFileList::copyIn()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, refresh);
    QFETCH(QString, message);

    SubjectFixture f;
    const QString outside = f.tmp.path() + QStringLiteral("/elsewhere/");
    QDir().mkpath(outside);
    f.write(outside + QStringLiteral("Links.url"), "links");
    f.write(outside + QStringLiteral("notes.txt"), "notes");
    f.write(outside + QStringLiteral("README"), "readme");
    f.lay(before);
    // The row's short name becomes the path the scripted open dialog returns; "<data>/" is seven
    // characters, so "<data>/LINKS.URL" becomes the data directory plus "LINKS.URL"; empty stays
    // empty and acts as Cancel.
    QString answer = chosen;
    if (answer.startsWith(QLatin1String("<data>/")))
        answer = f.state.dataDirectory + answer.mid(7);
    else if (!answer.isEmpty())
        answer = outside + answer;
    f.ui.openAnswers.enqueue(answer);

    FailureTrap trap(f.ui);
    QCOMPARE(CopyFileIntoDataDirectory(f.state, f.ui, trap), refresh);
    // Any deferred failure is turned into a message here, so the message check below sees it.
    trap.reportPending();

    QStringList actual;
    for (const QString &name : f.entries(f.state.dataDirectory))
        actual.append(name + QLatin1Char('=') + QString::fromLatin1(f.read(f.data(name))));
    QCOMPARE(actual, after);
    QCOMPARE(f.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{ message });
    if (message.startsWith(QLatin1String("That file name"))) {
        QCOMPARE(f.ui.lastMessage().icon, Icon::Exclamation);
        QCOMPARE(f.ui.lastMessage().title, QStringLiteral("URL Vorrel"));
    }
    // The open dialog is requested once in every row, the cancelled one too, with these exact
    // settings.
    QCOMPARE(f.ui.openRequests.size(), 1);
    const auto &request = f.ui.openRequests.at(0);
    QCOMPARE(request.title, QStringLiteral("Select a URL file"));
    QCOMPARE(request.filter, QStringLiteral("URL Files (*.url)|*.url"));
    QCOMPARE(request.filterIndex, 1);
    QVERIFY(request.fileMustExist && request.pathMustExist && request.hideReadOnly);
    QVERIFY(request.initialDirectory.isEmpty());
}

void TestFileList::renameListedFile()
{
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), "n");
    f.write(f.data("SPORT.URL"), "s");
    // The current name is made from lower-case "news", and the upper-case entry NEWS.URL must
    // still count as current.
    f.state.currentFileName = SubjectFilePath(f.state, QStringLiteral("news"));

    // The current file: a message and no dialog.
    QVERIFY(!RenameListedFile(f.state, f.ui, QStringLiteral("NEWS.URL")));
    QCOMPARE(f.ui.messageTexts(),
        QStringList{ "The file you want to rename is in use and cannot be renamed at this time." });
    QCOMPARE(f.ui.lastMessage().icon, Icon::Information);
    QCOMPARE(f.ui.lastMessage().title, QStringLiteral("URL Vorrel"));
    // The refusal comes before any rename dialog is requested.
    QVERIFY(f.ui.nameRequests.isEmpty());

    f.ui.nameAnswers.enqueue({ QStringLiteral("Games") });
    QVERIFY(RenameListedFile(f.state, f.ui, QStringLiteral("SPORT.URL")));
    QCOMPARE(f.ui.nameRequests.size(), 1);
    // The new name takes the old extension's case: SPORT.URL renamed to "Games" becomes Games.URL.
    QCOMPARE(f.entries(f.state.dataDirectory), (QStringList{ "Games.URL", "NEWS.URL" }));
}

// The entry chosen, the answer to the confirmation, whether the list is read again, and
// the files in the data directory afterwards.
void TestFileList::removeListedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("OK") << "sport" << Answer::Ok << true
                        << QStringList{ "NEWS.URL", "REMOVED/", "REMOVED/sport.url" };
    QTest::newRow("Cancel") << "sport" << Answer::Cancel << false
                            << QStringList{ "NEWS.URL", "sport.url" };
    // The entry names no file on disk: the question is still asked and the result is true, but
    // nothing moves.
    QTest::newRow("deleted from disk meanwhile")
        << "Gone" << Answer::Ok << true << QStringList{ "NEWS.URL", "sport.url" };
}

void TestFileList::removeListedFile()
{
    QFETCH(QString, name);
    QFETCH(Answer, answer);
    QFETCH(bool, refresh);
    QFETCH(QStringList, after);

    SubjectFixture f;
    f.write(f.data("NEWS.URL"), "n");
    f.write(f.data("sport.url"), "s");
    // NEWS is made current so the end of the case can check that it is refused.
    f.state.currentFileName = SubjectFilePath(f.state, QStringLiteral("NEWS"));
    f.ui.answers.enqueue(answer);

    // The entry is the row's name plus a lower-case ".url", matching sport.url as laid out.
    QCOMPARE(RemoveListedFile(f.state, f.ui, name + QStringLiteral(".url")), refresh);

    QCOMPARE(f.ui.messages.size(), 1);
    const auto &question = f.ui.messages.at(0);
    // The question quotes the entry without its extension; the REMOVED path is the data directory
    // with "REMOVED" appended, which relies on that directory ending in a slash.
    QCOMPARE(question.text,
        QStringLiteral("The selected file, \"") + name
            + QStringLiteral("\", will not be deleted.  It will be moved to "
                             "the directory, \"")
            + f.state.dataDirectory
            + QStringLiteral("REMOVED\", and it will no longer appear on "
                             "the list."));
    QCOMPARE(question.icon, Icon::Information);
    QCOMPARE(question.title, QStringLiteral("URL Vorrel"));
    QCOMPARE(question.buttons, UserInterface::Buttons::OkCancel);
    QCOMPARE(question.defaultAnswer, Answer::Ok);
    QStringList actual;
    SubjectFixture::collect(f.state.dataDirectory, QString(), actual);
    for (QString &entry : actual)
        entry = entry.section(QLatin1Char('='), 0, 0);
    QCOMPARE(actual, after);

    // The current file is refused before any question.
    f.ui.messages.clear();
    // The current file is refused without a question, stays on disk and stays current.
    QVERIFY(!RemoveListedFile(f.state, f.ui, QStringLiteral("NEWS.URL")));
    QCOMPARE(f.ui.messageTexts(),
        QStringList{ "The file you want to remove is in use and cannot be removed." });
    QVERIFY(f.state.currentFileName == f.data("NEWS.URL") && QFile::exists(f.data("NEWS.URL")));
}

// The program's text, the text box's text with its stand-ins and where they are, and
// what a box without stand-ins hands back (the raw text uses paragraph separators between
// its lines).
void TestFileList::boxText_data()
{
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<QString>("rawBack");
    QTest::addColumn<QString>("fileBack");

    // In the raw text the box hands back, lines are parted by paragraph separators, not line
    // feeds.
    const QString ps(QChar::ParagraphSeparator);
    const QList<int> none;
    QTest::newRow("lines") << "a\r\nb\r\n"
                           << "a\nb\n"
                           << none << "a" + ps + "b" + ps << "a\r\nb\r\n";
    QTest::newRow("empty file") << "\r\n"
                                << "\n"
                                << none << ps << "\r\n";
    QTest::newRow("nothing") << ""
                             << "" << none << ""
                             << "";
    QTest::newRow("no-break space kept")
        << QStringLiteral("a\u00A0b\r\n") << QStringLiteral("a\u00A0b\n") << none
        << QStringLiteral("a\u00A0b") + ps << QStringLiteral("a\u00A0b\r\n");
    // A lone LF at index 1 shows as U+240A; the same character typed into the box comes back as
    // itself, not as a line feed.
    QTest::newRow("lone LF shown as a mark; a mark in the raw text is itself")
        << "a\nb\r\n"
        << QStringLiteral("a\u240Ab\n") << QList<int>{ 1 } << QStringLiteral("a\u240Ab") + ps + "c"
        << QStringLiteral("a\u240Ab\r\nc");
    QTest::newRow("separators, noncharacters and a lone CR shown as marks")
        << QStringLiteral("\u2028a\u2029\uFDD0\uFDD1\rb")
        << QStringLiteral("\u2424a\u00B6\uFFFD\uFFFD\u240Db") << QList<int>{ 0, 2, 3, 4, 5 }
        << QString() << QString();
    // Both CR LF and a lone CR become CR LF, and no line end is added after the last "c".
    QTest::newRow("pasted CR LF and lone CR are line breaks") << "a\r\n"
                                                              << "a\n"
                                                              << none << "a\r\nb\rc"
                                                              << "a\r\nb\r\nc";
    QTest::newRow("line separator typed")
        << "a\r\n"
        << "a\n"
        << none << QStringLiteral("a") + QChar(QChar::LineSeparator) + "b"
        << "a\r\nb";
}

void TestFileList::boxText()
{
    QFETCH(QString, fileText);
    QFETCH(QString, boxText);
    QFETCH(QList<int>, marks);
    QFETCH(QString, rawBack);
    QFETCH(QString, fileBack);
    std::vector<BoxMark> found;
    QCOMPARE(BoxTextFromFileText(fileText, &found), boxText);
    QList<int> at;
    for (const BoxMark &mark : found) {
        at.append(int(mark.at));
        // Each mark's original character maps through BoxStandIn to the very character found at
        // its index in the box text.
        QCOMPARE(BoxStandIn(mark.original), boxText.at(mark.at));
    }
    QCOMPARE(at, marks);
    QCOMPARE(BoxReadsFileTextAsIs(fileText), boxText == QString(fileText).replace("\r\n", "\n"));
    QCOMPARE(FileTextFromBoxText(rawBack), fileBack);
}

void TestFileList::writeEditedText()
{
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), "old\r\n");
    ViewedFile viewed;
    viewed.path = f.data("NEWS.URL");
    // The text ends in a character, not a line end.
    WriteEditedText(f.state, viewed, QStringLiteral("new\r\n\u65E5"));
    QCOMPARE(f.state.currentFileText, QStringLiteral("new\r\n\u65E5"));
    // The file gets the text in UTF-8 (U+65E5 as three bytes) with a CR LF added at its end, while
    // memory keeps the text as passed.
    QCOMPARE(f.read(f.data("NEWS.URL")), QByteArray("new\r\n\xE6\x97\xA5\r\n"));

    // The folder is gone: the failure reaches the caller; memory keeps the old text.
    QVERIFY(QDir(f.state.dataDirectory).removeRecursively());
    try {
        WriteEditedText(f.state, viewed, QStringLiteral("edited"));
        // Reached only if WriteEditedText returns without throwing.
        QFAIL("no failure");
    } catch (const VorrelError &error) {
        QCOMPARE(error.number(), ErrorNumber::PathNotFound);
    }
    // The failed write leaves the text in memory unchanged.
    QCOMPARE(f.state.currentFileText, QStringLiteral("new\r\n\u65E5"));
}

// Runs the cases without a GUI; the .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestFileList)
#include "tst_filelist.moc"
