/*
 * Checks creating, renaming, moving to REMOVED and listing the subject files in a data directory.
 * Each test builds a fresh SubjectFixture, lays out files from "name=content" strings (a trailing
 * "/" marks a folder), and queues the answers the scripted name dialog will give. It then calls
 * one operation and compares the whole tree, the texts of the messages shown and DialogFileName.
 * Messages are matched by their full text: ErrorText builds the "Error: number. description" form,
 * and Exists is the text shown for a name that is already taken. The permission tests are skipped
 * under root.
 */
#include "platform/errors.h"
#include "subjectfixture.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectoperations.h"

#include <QTest>
#include <sys/stat.h>

using Icon = UserInterface::Icon;
using NameAnswer = ScriptedUserInterface::NameAnswer;

namespace {

// Also selects the rows whose message title and icon are checked.
const QString Exists = QStringLiteral("File already exists. Please select another file name.");

// Builds the text shown for an error number, for example "Error: <number>. <its
// ErrorDescription>".
QString ErrorText(int number)
{
    return QStringLiteral("Error: %1. %2").arg(number).arg(ErrorDescription(number));
}

// 300 one-byte letters, so the name alone is past the 255 bytes the rows refer to.
QString LongName()
{
    return QString(300, QLatin1Char('n'));
}

} // namespace

class TestSubjectOperations : public QObject {
    Q_OBJECT

private slots:
    void createSubjectFile_data();
    void createSubjectFile();
    void createAsksWithAnEmptyName();
    void createWithoutDataDirectory_data();
    void createWithoutDataDirectory();

    void renameSubjectFile_data();
    void renameSubjectFile();
    void renameOffersTheBaseNameOfThePath();
    void renameOfAMissingFileDoesNothing();
    void renameCaseOnlyKeepsContent();
    void renameIntoAReadOnlyFolder();

    void moveToRemoved_data();
    void moveToRemoved();
    void moveToRemovedTwiceKeepsBoth();
    void moveToRemovedOfAMissingFileDoesNothing();
    void moveToRemovedIntoAReadOnlyFolder();

    void listSubjectNames();
    void listSubjectNamesOrder();
    void listSubjectNamesOfAMissingFolder();
};

// Files laid out in the data directory ("name=content"), the name typed in "New File",
// the files there afterwards and the one message expected (empty: none).
void TestSubjectOperations::createSubjectFile_data()
{
    // The existing files, the name typed, the names left in the data directory, and the one
    // message expected, if any.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    const QStringList none;
    // A new file takes the typed name in capitals plus ".URL".
    QTest::newRow("plain name in capitals") << none << "News" << QStringList{ "NEWS.URL" } << "";
    // Create keeps the blanks around a name, unlike rename, which trims them.
    QTest::newRow("blanks around are kept")
        << none << " News " << QStringList{ " NEWS .URL" } << "";
    // An empty answer creates nothing and shows no message.
    QTest::newRow("cancelled") << none << "" << none << "";
    // A name is taken whatever its letter case, so the lower-case file blocks "News".
    QTest::newRow("existing in other case")
        << QStringList{ "news.url=x" } << "News" << QStringList{ "news.url" } << Exists;
    // A wildcard would match names it does not spell: refused as "/" is.
    QTest::newRow("star") << QStringList{ "SPORT.URL=x" } << "a*" << QStringList{ "SPORT.URL" }
                          << ErrorText(ErrorNumber::BadFileName);
    // The star is refused before any lookup, so the message is the bad-name error even though
    // "A*.URL" exists under exactly that name.
    QTest::newRow("star matching an existing name exactly")
        << QStringList{ "A*.URL=x" } << "a*" << QStringList{ "A*.URL" }
        << ErrorText(ErrorNumber::BadFileName);
    // A sync tool's name for a conflict copy would be merged into the subject it names.
    QTest::newRow("named like a conflict copy")
        << QStringList{ "SPORT.URL=x" } << "Plan (conflicted copy 2026-12-14 032203)"
        << QStringList{ "SPORT.URL" }
        << QStringLiteral("\"PLAN (CONFLICTED COPY 2026-12-14 032203)\" is named like the "
                          "second version of PLAN that a sync tool keeps when two computers "
                          "change a file at once, and would be merged into PLAN. Please select "
                          "another file name.");
    // With two conflict suffixes, the name reported is the part before the first one, "A". No file
    // needs to exist for the refusal.
    QTest::newRow("named like a copy of a copy")
        << QStringList() << "a.sync-conflict-20261214-032203-ABC.sync-conflict-20261214-032204-X"
        << QStringList()
        << QStringLiteral("\"A.SYNC-CONFLICT-20261214-032203-ABC.SYNC-CONFLICT-20261214-032204-X\" "
                          "is named like the second version of A that a sync tool keeps when two "
                          "computers change a file at once, and would be merged into A. Please "
                          "select another file name.");
    // A question mark is accepted, and "A?.URL" is made beside "AB.URL", which is left alone.
    QTest::newRow("question mark")
        << QStringList{ "AB.URL=x" } << "a?" << QStringList{ "A?.URL", "AB.URL" } << "";
    QTest::newRow("slash") << none << "../x" << none << ErrorText(ErrorNumber::BadFileName);
    // arg() puts a NUL character inside the name.
    QTest::newRow("nul") << none << QStringLiteral("a%1b").arg(QChar(0)) << none
                         << ErrorText(ErrorNumber::BadFileName);
    // On create a name of blanks only is an error. Rename ignores it without a message.
    QTest::newRow("blanks only") << none << "   " << none << ErrorText(ErrorNumber::BadFileName);
    // ".." plus ".URL" gives "...URL", so the dots never climb out of the folder.
    QTest::newRow("dots stay inside") << none << ".." << QStringList{ "...URL" } << "";
    QTest::newRow("dots inside a name") << none << "a..b" << QStringList{ "A..B.URL" } << "";
    QTest::newRow("over 255 bytes")
        << none << LongName() << none << ErrorText(ErrorNumber::BadFileName);
    // A folder with the subject file's name counts as an existing file.
    QTest::newRow("a folder of that name")
        << QStringList{ "NEWS.URL/" } << "news" << QStringList{ "NEWS.URL/" } << Exists;
}

void TestSubjectOperations::createSubjectFile()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    SubjectFixture f;
    f.lay(existing);
    // A snapshot of the folder around the data directory, to catch any file created beside it.
    const QStringList outside = f.entries(f.tmp.path());
    f.ui.nameAnswers.enqueue({ typed });

    CreateSubjectFile(f.state, f.ui);

    QCOMPARE(f.entries(f.state.dataDirectory), expected);
    QCOMPARE(f.entries(f.tmp.path()), outside); // nothing landed beside the data directory
    QCOMPARE(f.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{ message });
    // The name stays in DialogFileName whatever became of it.
    QCOMPARE(f.state.dialogFileName, typed);
    // The part before the first "=" is the name and everything after it is the content, which may
    // itself contain "=". Folders are skipped.
    for (const QString &entry : existing) // existing content untouched
        if (!entry.endsWith(QLatin1Char('/')))
            QCOMPARE(f.read(f.data(entry.section(QLatin1Char('='), 0, 0))),
                entry.section(QLatin1Char('='), 1).toLatin1());
    if (message == Exists) {
        QCOMPARE(f.ui.lastMessage().title, QStringLiteral("URL Vorrel"));
        QCOMPARE(f.ui.lastMessage().icon, Icon::Exclamation);
    }
    // A name found anywhere in the joined existing list counts as old. In the question-mark row
    // "AB.URL" is skipped, while "A?.URL" must be empty.
    for (const QString &name : expected) // a new subject file starts empty
        if (!existing.join(QLatin1Char('|')).contains(name))
            QCOMPARE(f.read(f.data(name)), QByteArray());
}

// No answer is queued. The dialog must still open with an empty name even though DialogFileName
// held something, and DialogFileName is cleared afterwards.
void TestSubjectOperations::createAsksWithAnEmptyName()
{
    SubjectFixture f;
    f.state.dialogFileName = QStringLiteral("left over");
    CreateSubjectFile(f.state, f.ui); // the scripted dialog is cancelled

    QCOMPARE(f.ui.nameRequests.size(), 1);
    QCOMPARE(f.ui.nameRequests.at(0).dialog, UserInterface::NameDialog::NewFile);
    QCOMPARE(f.ui.nameRequests.at(0).given, QString());
    QCOMPARE(f.state.dialogFileName, QString());
    QVERIFY(f.entries(f.state.dataDirectory).isEmpty());
    QVERIFY(f.ui.messages.isEmpty());
}

void TestSubjectOperations::createWithoutDataDirectory_data()
{
    QTest::addColumn<bool>("emptySetting");
    QTest::newRow("folder deleted") << false;
    QTest::newRow("no folder set") << true;
}

void TestSubjectOperations::createWithoutDataDirectory()
{
    QFETCH(bool, emptySetting);
    SubjectFixture f;
    QVERIFY(QDir(f.state.dataDirectory).removeRecursively());
    if (emptySetting)
        f.state.dataDirectory.clear();
    const QString cwd = QDir::currentPath();
    // The working folder is moved into the temporary one, so a file created against a missing or
    // empty data directory would appear in everything().
    QVERIFY(QDir::setCurrent(f.tmp.path()));
    f.ui.nameAnswers.enqueue({ QStringLiteral("News") });

    CreateSubjectFile(f.state, f.ui);
    // The working folder is restored before the checks, since a failing QCOMPARE returns at once
    // and would leave it changed.
    QDir::setCurrent(cwd);

    QCOMPARE(f.ui.messageTexts(), QStringList{ ErrorText(ErrorNumber::PathNotFound) });
    QCOMPARE(f.everything(), QStringList()); // not even in the working folder
    // The typed name stays in DialogFileName even though nothing was created.
    QCOMPARE(f.state.dialogFileName, QStringLiteral("News"));
}

// Files before ("name=content"), the path handed over (a name in the data directory), the
// answer of "Rename File" ("<closed>" for the window's close box), the files afterwards
// and the message.
void TestSubjectOperations::renameSubjectFile_data()
{
    // The same columns as for create, plus the path handed to the rename.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    const QStringList news{ "NEWS.URL=n" };
    // Rename keeps the letter case as typed; only create turns it to capitals.
    QTest::newRow("new name in the case typed") << news << "NEWS.URL"
                                                << "Sport" << QStringList{ "Sport.URL=n" } << "";
    QTest::newRow("typed name is trimmed") << news << "NEWS.URL"
                                           << "  Sport  " << QStringList{ "Sport.URL=n" } << "";
    QTest::newRow("cancelled") << news << "NEWS.URL"
                               << "" << news << "";
    // Blanks only, trimmed to nothing, count as a cancel: nothing changes and no message is shown.
    QTest::newRow("blanks only") << news << "NEWS.URL"
                                 << "   " << news << "";
    // The same name, in the same case, changes nothing.
    QTest::newRow("same name") << news << "NEWS.URL"
                               << "NEWS" << news << "";
    QTest::newRow("closed through the frame") << news << "NEWS.URL"
                                              << "<closed>" << news << "";
    // The target is taken whatever its letter case.
    QTest::newRow("onto another subject")
        << QStringList{ "NEWS.URL=n", "sport.url=s" } << "NEWS.URL"
        << "Sport" << QStringList{ "NEWS.URL=n", "sport.url=s" } << Exists;
    QTest::newRow("onto another subject, same case")
        << QStringList{ "NEWS.URL=n", "SPORT.URL=s" } << "NEWS.URL"
        << "SPORT" << QStringList{ "NEWS.URL=n", "SPORT.URL=s" } << Exists;
    QTest::newRow("letter case only") << news << "NEWS.URL"
                                      << "News" << QStringList{ "News.URL=n" } << "";
    // The path given in capitals still finds the file stored in lower case, and the file is
    // renamed to the case typed.
    QTest::newRow("letter case only, stored in lower case")
        << QStringList{ "news.url=n" } << "NEWS.URL"
        << "News" << QStringList{ "News.URL=n" } << "";
    // Already stored as typed: no rename is needed and no message is shown.
    QTest::newRow("stored already as typed") << QStringList{ "News.URL=n" } << "NEWS.URL"
                                             << "News" << QStringList{ "News.URL=n" } << "";
    // The two files differ only in letter case. "News" is the other file's name, so it counts as
    // taken.
    QTest::newRow("case twin on disk is another file")
        << QStringList{ "NEWS.URL=n", "News.URL=m" } << "NEWS.URL"
        << "News" << QStringList{ "NEWS.URL=n", "News.URL=m" } << Exists;
    // "nEWS" differs from both files, but it matches the lower-case twin when case is ignored, so
    // the name is taken.
    QTest::newRow("new case of its name matches a case twin too")
        << QStringList{ "NEWS.URL=n", "news.url=m" } << "NEWS.URL"
        << "nEWS" << QStringList{ "NEWS.URL=n", "news.url=m" } << Exists;
    QTest::newRow("star") << QStringList{ "NEWS.URL=n", "SPORT.URL=s" } << "NEWS.URL"
                          << "*" << QStringList{ "NEWS.URL=n", "SPORT.URL=s" }
                          << ErrorText(ErrorNumber::BadFileName);
    QTest::newRow("named like a conflict copy")
        << news << "NEWS.URL"
        << "NEWS (Anna's conflicted copy 2026-12-14)" << news
        << QStringLiteral("\"NEWS (Anna's conflicted copy 2026-12-14)\" is named like the "
                          "second version of NEWS that a sync tool keeps when two computers "
                          "change a file at once, and would be merged into NEWS. Please select "
                          "another file name.");
    QTest::newRow("slash") << news << "NEWS.URL"
                           << "../Sport" << news << ErrorText(ErrorNumber::BadFileName);
    // The name passes the checks, and the error comes only when the file is written under it. The
    // original is still in place.
    QTest::newRow("over 255 bytes: the copy fails")
        << news << "NEWS.URL" << LongName() << news << ErrorText(ErrorNumber::BadFileName);
    QTest::newRow("dots stay inside") << news << "NEWS.URL"
                                      << ".." << QStringList{ "...URL=n" } << "";
    // An empty path does nothing: no dialog and no message.
    QTest::newRow("empty path") << news << ""
                                << "Sport" << news << "";
}

void TestSubjectOperations::renameSubjectFile()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    SubjectFixture f;
    f.lay(existing);
    if (typed == QLatin1String("<closed>"))
        f.ui.nameAnswers.enqueue({ QString(), true });
    else
        f.ui.nameAnswers.enqueue({ typed });

    // An empty path is passed as a null string, not as the data directory itself.
    RenameSubjectFile(f.state, f.ui, path.isEmpty() ? QString() : f.data(path));

    // everything() lists paths under the temporary folder, with the data directory as "DATA/".
    QStringList expectedAll{ QStringLiteral("DATA/") };
    for (const QString &entry : expected)
        expectedAll.append(QStringLiteral("DATA/") + entry);
    QCOMPARE(f.everything(), expectedAll);
    QCOMPARE(f.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{ message });
    if (!message.isEmpty() && message == Exists)
        QCOMPARE(f.ui.lastMessage().title, QStringLiteral("URL Vorrel"));
}

void TestSubjectOperations::renameOffersTheBaseNameOfThePath()
{
    SubjectFixture f;
    f.write(f.data("news.url"), "n");
    // SubjectFilePath finds the stored "news.url", and the dialog is offered the name in capitals
    // without its extension. No answer is queued, so the file stays as it is.
    RenameSubjectFile(f.state, f.ui, SubjectFilePath(f.state, QStringLiteral("news")));

    QCOMPARE(f.ui.nameRequests.size(), 1);
    QCOMPARE(f.ui.nameRequests.at(0).dialog, UserInterface::NameDialog::Rename);
    QCOMPARE(f.ui.nameRequests.at(0).given, QStringLiteral("NEWS"));
    QCOMPARE(f.entries(f.state.dataDirectory), QStringList{ "news.url" });
}

void TestSubjectOperations::renameOfAMissingFileDoesNothing()
{
    SubjectFixture f;
    f.ui.nameAnswers.enqueue({ QStringLiteral("Sport") });
    RenameSubjectFile(f.state, f.ui, f.data("NEWS.URL"));
    // A path to no file ends the rename before the dialog opens.
    QVERIFY(f.ui.nameRequests.isEmpty());
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(f.everything(), QStringList{ "DATA/" });
}

// A case-only rename goes through a spare copy; when the file cannot be written under
// its new name nor put back, the content must still be somewhere in the data directory.
void TestSubjectOperations::renameCaseOnlyKeepsContent()
{
    // One file under a new letter case of its own name: renamed in place, never copied
    // and deleted, so there is no moment in which its only copy could go.
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), "precious");
    f.ui.nameAnswers.enqueue({ QStringLiteral("News") });

    RenameSubjectFile(f.state, f.ui, f.data("NEWS.URL"));

    QCOMPARE(f.ui.messageTexts(), QStringList());
    // The content survives under the new letter case, with no message.
    QCOMPARE(f.everything(), (QStringList{ "DATA/", "DATA/News.URL=precious" }));
}

void TestSubjectOperations::renameIntoAReadOnlyFolder()
{
    if (SubjectFixture::isRoot())
        QSKIP("permissions do not hold for root");
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), "n");
    // Without write permission, nothing can be created or renamed in the data directory.
    QVERIFY(QFile::setPermissions(f.state.dataDirectory, QFile::ReadOwner | QFile::ExeOwner));
    f.ui.nameAnswers.enqueue({ QStringLiteral("Sport") });

    RenameSubjectFile(f.state, f.ui, f.data("NEWS.URL"));

    // Write permission is restored before the checks, so the temporary folder can still be removed
    // even if one of them fails.
    QFile::setPermissions(
        f.state.dataDirectory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(f.ui.messageTexts(), QStringList{ ErrorText(ErrorNumber::PermissionDenied) });
    // The failed rename leaves the file where it was, with its content.
    QCOMPARE(f.everything(), (QStringList{ "DATA/", "DATA/NEWS.URL=n" }));
}

// Files before, the file to remove, all files afterwards, the message.
void TestSubjectOperations::moveToRemoved_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message");

    // The REMOVED folder is created the first time it is needed.
    QTest::newRow("REMOVED made when missing")
        << QStringList{ "NEWS.URL=n", "SPORT.URL=s" } << "NEWS.URL"
        << QStringList{ "DATA/", "DATA/REMOVED/", "DATA/REMOVED/NEWS.URL=n", "DATA/SPORT.URL=s" }
        << "";
    // The file keeps its stored name, here in lower case, inside REMOVED.
    QTest::newRow("name as stored on disk")
        << QStringList{ "news.url=n", "REMOVED/" } << "NEWS.URL"
        << QStringList{ "DATA/", "DATA/REMOVED/", "DATA/REMOVED/news.url=n" } << "";
    // "news.url" is already in REMOVED, and since case is ignored it blocks "NEWS.URL". The
    // newcomer becomes "NEWS-2.URL".
    QTest::newRow("earlier removed file kept")
        << QStringList{ "NEWS.URL=new", "REMOVED/", "REMOVED/news.url=old" } << "NEWS.URL"
        << QStringList{ "DATA/", "DATA/REMOVED/", "DATA/REMOVED/NEWS-2.URL=new",
               "DATA/REMOVED/news.url=old" }
        << "";
    // An existing "removed" folder in any letter case is used, and no second one is made.
    QTest::newRow("removed folder in lower case")
        << QStringList{ "NEWS.URL=n", "removed/" } << "NEWS.URL"
        << QStringList{ "DATA/", "DATA/removed/", "DATA/removed/NEWS.URL=n" } << "";
    // A file named REMOVED blocks the folder, so nothing moves and an error is shown.
    QTest::newRow("REMOVED is a file")
        << QStringList{ "NEWS.URL=n", "REMOVED=r" } << "NEWS.URL"
        << QStringList{ "DATA/", "DATA/NEWS.URL=n", "DATA/REMOVED=r" }
        << ErrorText(ErrorNumber::PathFileAccessError);
    QTest::newRow("missing file") << QStringList{ "SPORT.URL=s" } << "NEWS.URL"
                                  << QStringList{ "DATA/", "DATA/SPORT.URL=s" } << "";
    QTest::newRow("empty path") << QStringList{ "SPORT.URL=s" } << ""
                                << QStringList{ "DATA/", "DATA/SPORT.URL=s" } << "";
}

void TestSubjectOperations::moveToRemoved()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    SubjectFixture f;
    f.lay(existing);
    MoveToRemoved(f.state, f.ui, path.isEmpty() ? QString() : f.data(path));

    QCOMPARE(f.everything(), expected);
    QCOMPARE(f.ui.messageTexts(), message.isEmpty() ? QStringList() : QStringList{ message });
}

void TestSubjectOperations::moveToRemovedTwiceKeepsBoth()
{
    SubjectFixture f;
    // Each move takes NEWS.URL away, so it is written again with new content before the next move.
    for (const char *content : { "first", "second", "third" }) {
        f.write(f.data("NEWS.URL"), content);
        MoveToRemoved(f.state, f.ui, SubjectFilePath(f.state, QStringLiteral("news")));
    }
    QVERIFY(f.ui.messages.isEmpty());
    // The first copy keeps its name, and the next ones take -2 and -3.
    QCOMPARE(f.everything(),
        (QStringList{ "DATA/", "DATA/REMOVED/", "DATA/REMOVED/NEWS-2.URL=second",
            "DATA/REMOVED/NEWS-3.URL=third", "DATA/REMOVED/NEWS.URL=first" }));
}

void TestSubjectOperations::moveToRemovedOfAMissingFileDoesNothing()
{
    SubjectFixture f;
    // With the data directory gone, the move must not create it or REMOVED, and must show no
    // message.
    QVERIFY(QDir(f.state.dataDirectory).removeRecursively());
    MoveToRemoved(f.state, f.ui, f.data("NEWS.URL"));
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(f.everything(), QStringList());
}

void TestSubjectOperations::moveToRemovedIntoAReadOnlyFolder()
{
    if (SubjectFixture::isRoot())
        QSKIP("permissions do not hold for root");
    SubjectFixture f;
    f.write(f.data("NEWS.URL"), "n");
    QDir().mkpath(f.data("REMOVED"));
    // REMOVED exists but cannot take a new file.
    QVERIFY(QFile::setPermissions(f.data("REMOVED"), QFile::ReadOwner | QFile::ExeOwner));

    MoveToRemoved(f.state, f.ui, f.data("NEWS.URL"));

    QFile::setPermissions(
        f.data("REMOVED"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(f.ui.messageTexts(), QStringList{ ErrorText(ErrorNumber::PermissionDenied) });
    // The failed move leaves the file in place and REMOVED empty.
    QCOMPARE(f.everything(), (QStringList{ "DATA/", "DATA/NEWS.URL=n", "DATA/REMOVED/" }));
}

void TestSubjectOperations::listSubjectNames()
{
    SubjectFixture f;
    // Only names ending in ".url", in any letter case, are subjects, and the extension is dropped:
    // "..url" lists as ".". ".url" leaves an empty name and is not listed.
    for (const char *name :
        { "b.url", "A.URL", "c.txt", "D.Url", ".url", "a.url", "..url", "e.url.bak", "url" })
        f.write(f.data(QString::fromLatin1(name)), "x");
    QDir().mkpath(f.data("folder.url"));
    // Only regular files are subjects: a FIFO would hang whoever opens it, a link to
    // nothing would be created where it points. A link to a file is one.
    QCOMPARE(::mkfifo(QFile::encodeName(f.data("fifo.url")).constData(), 0600), 0);
    QVERIFY(QFile::link(f.tmp.path() + QStringLiteral("/nowhere.txt"), f.data("dangling.url")));
    QVERIFY(QFile::link(f.data("b.url"), f.data("linked.url")));

    // "A" and "a" fold to the same name, and both are listed.
    QCOMPARE(ListSubjectNames(f.state.dataDirectory),
        (QStringList{ ".", "A", "a", "b", "D", "linked" }));
}

void TestSubjectOperations::listSubjectNamesOrder()
{
    // Letter case ignored by folding each name; names equal so are ordered as stored.
    // Digits and punctuation by their codes, not as numbers; letters beyond ASCII after
    // them, by their folded UTF-16 units: "ſ" folds to "s", the Kelvin sign to "k", a
    // character beyond the BMP (surrogates) before a full-width letter. Long names that
    // differ only late, or only in letter case.
    const QStringList sorted{ QStringLiteral(" lead"), QStringLiteral("10"), QStringLiteral("9"),
        QStringLiteral("[x"), QStringLiteral("_x"), QStringLiteral("a10"), QStringLiteral("a2"),
        QStringLiteral("A9"), QStringLiteral("abcdefghijklmnop"),
        QStringLiteral("abcdefghijklmnopq"), QStringLiteral("abcdefghijklmnopz"),
        QStringLiteral("ABCDEFGHIJKLMNOP\u00e9"), QStringLiteral("Emile"), QStringLiteral("kelvin"),
        QStringLiteral("\u212aelvin"), QStringLiteral("LONG SUBJECT NAME, part one"),
        QStringLiteral("long subject name, PART ONE"),
        QStringLiteral("Long subject name, part two"), QStringLiteral("oz"), QStringLiteral("ss"),
        QStringLiteral("Star"), QStringLiteral("\u017ftar"), QStringLiteral("ZEBRA"),
        QStringLiteral("Zebra"), QStringLiteral("zebra"), QStringLiteral("\u00df"),
        QStringLiteral("\u00c9MILE"), QStringLiteral("\u00e9mile"), QStringLiteral("\u00d6lfeld"),
        QStringLiteral("\u03a3\u03b9\u03c2"), QStringLiteral("\u03c3\u03b9\u03c3"),
        QStringLiteral("\u65e5\u672c"), QStringLiteral("\U0001f600"), QStringLiteral("\uff5a") };
    SubjectFixture f;
    // Made in reverse, so that no folder hands them back in order by chance.
    for (auto name = sorted.crbegin(); name != sorted.crend(); ++name)
        f.write(f.data(*name + QStringLiteral(".url")), "x");

    QCOMPARE(ListSubjectNames(f.state.dataDirectory), sorted);
}

void TestSubjectOperations::listSubjectNamesOfAMissingFolder()
{
    SubjectFixture f;
    // A folder that does not exist gives an empty list, not an error.
    QCOMPARE(ListSubjectNames(f.tmp.path() + QStringLiteral("/nothing/")), QStringList());
}

QTEST_GUILESS_MAIN(TestSubjectOperations)
#include "tst_subjectoperations.moc"
