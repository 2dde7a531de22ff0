/*
 * Tests for the data-directory helpers: text normalisation, how subject names become file paths,
 * case-blind lookup of stored paths, creation of the data and REMOVED folders, and loading the
 * current file into AppState with its effects on a scripted user interface. Each test gets a fresh
 * temporary program folder from init, and paths are built by appending to programDir, which
 * already ends in a slash. Loading tests check both the state left behind and what the interface
 * was told: titles, enabled views, messages and cursor.
 */
#include "common/appstate.h"
#include "platform/files.h"
#include "scripteduserinterface.h"
#include "subjects/datadirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestDataDirectory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void normalise_data();
    void normalise();
    void subjectFilePathUpperCasesTheNameOnly();
    void storedPathIgnoresCaseInDataDirectoryOnly_data();
    void storedPathIgnoresCaseInDataDirectoryOnly();
    void subjectFilePathUpperCasesLetterByLetter_data();
    void subjectFilePathUpperCasesLetterByLetter();
    void defaultProgramDirectoryFollowsXdg();
    void ensureCreatesDataAndRemoved();
    void ensureTakesExistingFolderInAnyCase();
    void ensureWhenDataIsAFile();
    void recreateMakesDataOnly();
    void loadCurrentFile();
    void loadRecreatesDeletedFile();
    void loadGivesUpTooLongFile();
    void loadGivesUpInMissingFolder();
    void loadNeverCreatesThroughALinkToNothing();

private:
    // The trailing slash lets callers append names such as "DATA/" directly, matching how AppState
    // holds directories.
    QString programDir() const { return m_dir->path() + QLatin1Char('/'); }
    void writeRaw(const QString &path, const QByteArray &bytes);
    // Replaced in init before each test; dropping the old QTemporaryDir deletes its folder, so no
    // test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDataDirectory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// A QVERIFY failure here returns only from this helper; Qt Test still records the failure, but the
// calling test goes on.
void TestDataDirectory::writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The rows pin exact outputs rather than a rule: empty text becomes one CRLF, tabs and lone LFs
// survive, and trailing blank lines are dropped, as "a\r\n  \r\n \r\n" giving "a\r\n" shows.
void TestDataDirectory::normalise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("empty file") << ""
                                << "\r\n";
    QTest::newRow("two empty lines and a blank-padded line") << "\r\n\r\n  abc  \r\n\r\n"
                                                             << "\r\n  abc\r\n";
    QTest::newRow("blanks around") << "  a\r\n"
                                   << "a\r\n";
    QTest::newRow("trailing breaks and blanks") << "a\r\n  \r\n \r\n"
                                                << "a\r\n";
    QTest::newRow("tabs stay") << "\ta\t\r\n"
                               << "\ta\t\r\n";
    QTest::newRow("lone LF stays") << "a\n"
                                   << "a\n\r\n";
    QTest::newRow("only line breaks") << "\r\n\r\n\r\n"
                                      << "\r\n";
    QTest::newRow("blanks after the one leading break") << "\r\n  abc"
                                                        << "abc\r\n";
    QTest::newRow("blanks between breaks only") << "  \r\n  "
                                                << "\r\n";
    // What reading makes of a file of 32000 lone CRs, and a long tail of padded empty
    // lines: both once took time growing with the square of the lines.
    QTest::newRow("32000 lone CRs, as read") << QString("\r\n").repeated(32000) << "\r\n";
    // 20000 padded empty lines after the links must all be dropped, leaving the text ending in a
    // single CRLF.
    QTest::newRow("many trailing empty lines") << QStringLiteral("\r\n\r\n  a,A \r\nb,B")
            + QString(" \r\n").repeated(20000)
            + QStringLiteral("  ") << "\r\n  a,A \r\nb,B\r\n";
}

void TestDataDirectory::normalise()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    QCOMPARE(NormaliseFileText(text), normalised);
}

// Only the subject name is upper-cased and given ".URL"; the mixed-case data directory is kept as
// written.
void TestDataDirectory::subjectFilePathUpperCasesTheNameOnly()
{
    AppState state;
    state.dataDirectory = QStringLiteral("/home/Ann/Data/");
    QCOMPARE(
        SubjectFilePath(state, QStringLiteral("News")), QStringLiteral("/home/Ann/Data/NEWS.URL"));
}

// The file is written under the onDisk spelling and looked up under the asked one; found is the
// path StoredPath must return.
void TestDataDirectory::storedPathIgnoresCaseInDataDirectoryOnly_data()
{
    QTest::addColumn<QString>("onDisk"); // relative to the program folder
    QTest::addColumn<QString>("asked"); // relative to the program folder
    QTest::addColumn<QString>("found");
    // Names as SubjectFilePath forms them find the files that other programs named.
    QTest::newRow("lower case") << "DATA/news.url"
                                << "DATA/NEWS.URL"
                                << "DATA/news.url";
    QTest::newRow("dotless i") << QString::fromUtf8("DATA/ırmak.url") << "DATA/IRMAK.URL"
                               << QString::fromUtf8("DATA/ırmak.url");
    QTest::newRow("sharp s") << QString::fromUtf8("DATA/straße.url")
                             << QString::fromUtf8("DATA/STRAßE.URL")
                             << QString::fromUtf8("DATA/straße.url");
    QTest::newRow("final sigma") << QString::fromUtf8("DATA/λόγος.url")
                                 << QString::fromUtf8("DATA/ΛΌΓΟΣ.URL")
                                 << QString::fromUtf8("DATA/λόγος.url");
    QTest::newRow("in REMOVED") << "DATA/REMOVED/news.url"
                                << "DATA/REMOVED/NEWS.URL"
                                << "DATA/REMOVED/news.url";
    QTest::newRow("in removed spelt otherwise") << "DATA/removed/news.url"
                                                << "DATA/removed/NEWS.URL"
                                                << "DATA/removed/news.url";
    // With no case-blind match the asked path comes back unchanged, so a caller can still create
    // it.
    QTest::newRow("nothing matches") << "DATA/other.url"
                                     << "DATA/NEWS.URL"
                                     << "DATA/NEWS.URL";
    // Outside the data directory every path is taken as given.
    QTest::newRow("saved page") << "links.htm"
                                << "LINKS.HTM"
                                << "LINKS.HTM";
    // A folder below DATA other than REMOVED is outside the matching, so its names are taken
    // exactly.
    QTest::newRow("another folder below") << "DATA/pages/p.htm"
                                          << "DATA/pages/P.HTM"
                                          << "DATA/pages/P.HTM";
}

void TestDataDirectory::storedPathIgnoresCaseInDataDirectoryOnly()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, asked);
    QFETCH(QString, found);
    // The parent folder of the onDisk path is created first, because rows place files in DATA,
    // DATA/REMOVED, DATA/removed or DATA/pages.
    QVERIFY(QFileInfo(programDir() + onDisk).dir().mkpath(QStringLiteral(".")));
    writeRaw(programDir() + onDisk, "x");
    AppState state;
    state.dataDirectory = programDir() + QStringLiteral("DATA/");
    QCOMPARE(StoredPath(state, programDir() + asked), programDir() + found);
}

// Each letter maps to one letter, so the name keeps its length: "straße" becomes "STRAßE" and not
// "STRASSE", the ligature stays as it is, and the final sigma "ς" becomes "Σ" like the other one.
void TestDataDirectory::subjectFilePathUpperCasesLetterByLetter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("formed");
    QTest::newRow("dotless i") << QString::fromUtf8("ırmak") << "IRMAK.URL";
    QTest::newRow("dotted capital I")
        << QString::fromUtf8("İzmir") << QString::fromUtf8("İZMIR.URL");
    QTest::newRow("sharp s") << QString::fromUtf8("straße") << QString::fromUtf8("STRAßE.URL");
    QTest::newRow("sigmas") << QString::fromUtf8("σς") << QString::fromUtf8("ΣΣ.URL");
    QTest::newRow("ligature fi") << QString::fromUtf8("ﬁsh") << QString::fromUtf8("ﬁSH.URL");
}

void TestDataDirectory::subjectFilePathUpperCasesLetterByLetter()
{
    QFETCH(QString, name);
    QFETCH(QString, formed);
    AppState state;
    state.dataDirectory = QStringLiteral("/d/");
    QCOMPARE(SubjectFilePath(state, name), QStringLiteral("/d/") + formed);
}

// The expected path is built from the variable as the test process reads it, followed by a fixed
// program folder name, ending in a slash.
void TestDataDirectory::defaultProgramDirectoryFollowsXdg()
{
    QCOMPARE(DefaultProgramDirectory(),
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Calder Fenn/URL Vorrel 95/"));
}

// The program folder does not exist yet, so the call must create every level down to DATA/REMOVED.
void TestDataDirectory::ensureCreatesDataAndRemoved()
{
    AppState state;
    state.programDirectory = programDir() + QStringLiteral("not yet there/");
    EnsureDataDirectories(state);
    QCOMPARE(state.dataDirectory, state.programDirectory + QStringLiteral("DATA/"));
    QVERIFY(QFileInfo(state.dataDirectory + QStringLiteral("REMOVED")).isDir());
    // A second time finds both and changes nothing.
    EnsureDataDirectories(state);
    QCOMPARE(state.dataDirectory, state.programDirectory + QStringLiteral("DATA/"));
}

// An existing lower-case "data" with "removed" is adopted as it is: the data directory is spelt
// "data/", and no upper-case REMOVED is made beside "removed".
void TestDataDirectory::ensureTakesExistingFolderInAnyCase()
{
    QVERIFY(QDir().mkpath(programDir() + QStringLiteral("data/removed")));
    AppState state;
    state.programDirectory = programDir();
    EnsureDataDirectories(state);
    QCOMPARE(state.dataDirectory, programDir() + QStringLiteral("data/"));
    QCOMPARE(QDir(state.dataDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList{ "removed" });
}

// The plain file named DATA is left in place and still becomes the data directory path.
void TestDataDirectory::ensureWhenDataIsAFile()
{
    writeRaw(programDir() + QStringLiteral("DATA"), "not a folder");
    AppState state;
    state.programDirectory = programDir();
    EnsureDataDirectories(state); // reports nothing, sets the directory anyway
    QCOMPARE(state.dataDirectory, programDir() + QStringLiteral("DATA/"));
    QVERIFY(QFileInfo(programDir() + QStringLiteral("DATA")).isFile());
}

// Unlike EnsureDataDirectories, this names the folder "data/" and makes no REMOVED inside it.
void TestDataDirectory::recreateMakesDataOnly()
{
    AppState state;
    state.programDirectory = programDir();
    RecreateDataDirectory(state);
    QCOMPARE(state.dataDirectory, programDir() + QStringLiteral("data/"));
    QVERIFY(QFileInfo(state.dataDirectory).isDir());
    QVERIFY(!QFileInfo::exists(state.dataDirectory + QStringLiteral("REMOVED")));
}

// The file on disk is lower case while the name asked for is upper case; with the data directory
// set to the program folder the load must find it anyway.
void TestDataDirectory::loadCurrentFile()
{
    writeRaw(programDir() + QStringLiteral("news.url"), "\r\n\r\n  abc  \r\n\r\n");
    AppState state;
    state.dataDirectory = programDir(); // where names match without regard to case
    state.currentFileName = programDir() + QStringLiteral("NEWS.URL");
    ScriptedUserInterface ui;
    LoadCurrentFile(state, ui);
    // The same normalisation as the "two empty lines and a blank-padded line" row.
    QCOMPARE(state.currentFileText, QStringLiteral("\r\n  abc\r\n"));
    // The title is the file name without its ".URL", as stored in currentFileName.
    QCOMPARE(ui.titles, QStringList{ "NEWS" });
    QCOMPARE(ui.viewEnabledCount, 1);
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(ui.currentCursor, UserInterface::Cursor::Default);
}

// No data directory is set; the missing file is created and its empty text normalised to one CRLF.
void TestDataDirectory::loadRecreatesDeletedFile()
{
    AppState state;
    state.currentFileName = programDir() + QStringLiteral("GONE.URL");
    ScriptedUserInterface ui;
    LoadCurrentFile(state, ui);
    QCOMPARE(state.currentFileName, programDir() + QStringLiteral("GONE.URL"));
    QCOMPARE(state.currentFileText, QStringLiteral("\r\n"));
    QVERIFY(QFileInfo::exists(state.currentFileName));
}

// 32001 bytes are refused as too long: the state is cleared, including the stale text, and the
// file on disk must keep every byte.
void TestDataDirectory::loadGivesUpTooLongFile()
{
    const QByteArray big(32001, 'x');
    writeRaw(programDir() + QStringLiteral("BIG.URL"), big);
    AppState state;
    state.currentFileName = programDir() + QStringLiteral("BIG.URL");
    state.currentFileText = QStringLiteral("stale");
    ScriptedUserInterface ui;
    LoadCurrentFile(state, ui);
    QVERIFY(state.currentFileName.isEmpty());
    QVERIFY(state.currentFileText.isEmpty());
    QCOMPARE(ui.titles, QStringList{ "[No file]" });
    QCOMPARE(ui.viewEnabledCount, 0);
    // Exactly one message, so the failed load adds no second error after the size one.
    QCOMPARE(ui.messages.size(), 1); // the size message only
    QCOMPARE(ui.lastMessage().title, QStringLiteral("File Error"));
    QFile f(programDir() + QStringLiteral("BIG.URL"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), big);
}

// A missing parent folder is not created; the load gives up with the path error text and the "[No
// file]" title.
void TestDataDirectory::loadGivesUpInMissingFolder()
{
    AppState state;
    state.currentFileName = programDir() + QStringLiteral("gone/NEWS.URL");
    ScriptedUserInterface ui;
    LoadCurrentFile(state, ui);
    QVERIFY(state.currentFileName.isEmpty());
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 76. Path not found" });
    QCOMPARE(ui.titles, QStringList{ "[No file]" });
}

// The link at DATA/news.url points at outside.txt, which does not exist; loading must report the
// file as not found rather than create the target through the link.
void TestDataDirectory::loadNeverCreatesThroughALinkToNothing()
{
    // A subject file that is a link to a file outside the data directory that is gone.
    QVERIFY(QDir().mkpath(programDir() + QStringLiteral("DATA")));
    QVERIFY(QFile::link(programDir() + QStringLiteral("outside.txt"),
        programDir() + QStringLiteral("DATA/news.url")));
    AppState state;
    state.dataDirectory = programDir() + QStringLiteral("DATA/");
    state.currentFileName = SubjectFilePath(state, QStringLiteral("news"));
    ScriptedUserInterface ui;
    LoadCurrentFile(state, ui);
    QCOMPARE(ui.messageTexts(), QStringList{ "Error: 53. File not found" });
    QVERIFY(state.currentFileName.isEmpty());
    // The target is checked afterwards to prove nothing was written outside the data directory.
    QVERIFY(!QFileInfo::exists(programDir() + QStringLiteral("outside.txt")));
}

// Makes a QCoreApplication and runs every private slot; the moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestDataDirectory)
#include "tst_datadirectory.moc"
