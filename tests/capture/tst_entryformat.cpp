// The subject file entry format: building an entry line, filing it byte for byte, the
// rules every reader uses, the date stamps and the capture steps around the dialog.

#include "capture/capturesteps.h"
#include "capture/entryformat.h"
#include "common/appstate.h"
#include "scripteduserinterface.h"
#include "subjects/datadirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

namespace {

// Yields "<missing>" when the file cannot be opened, so a missing file never equals expected
// content, not even an empty one.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// True only when the open succeeds and every byte is written; an empty array writes zero bytes and
// leaves an empty file.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// "url|text" per entry, entries separated by " ; ".
QString Describe(const QList<FiledEntry> &entries)
{
    // Lets a whole entry list be compared as one string.
    QStringList parts;
    for (const FiledEntry &e : entries)
        parts.append(e.url + QLatin1Char('|') + e.text);
    return parts.join(QStringLiteral(" ; "));
}

// strftime-style formats: zero-padded month/day/two-digit year, and a 12-hour clock with AM/PM;
// passing these keeps the stamp tests independent of the machine's locale.
const DateFormats UnitedStates{ "%m/%d/%y", "%I:%M:%S %p" };

} // namespace

// Tests the entry and capture functions against NEWS.URL in one temporary folder shared by all
// slots; init removes that file before each test.
class TestEntryFormat : public QObject {
    Q_OBJECT

private slots:
    void init();

    void makeEntryLine_data();
    void makeEntryLine();

    void entryLineReadsBack_data();
    void entryLineReadsBack();

    void filingRewritesFile_data();
    void filingRewritesFile();
    void twoCapturesIntoEmptyFile();
    void fileThatCouldNotBeLoadedIsNotWritten();
    void largeEntryNeverMakesFileTooLong();
    void turningToUtf8CountsTowardTheLimit();
    void fileDeletedBeforeFilingIsMadeAgain();
    void filingFindsTheFileAsItIsNow_data();
    void filingFindsTheFileAsItIsNow();
    void writeFailureIsReportedAndFileKept();

    void dateTexts_data();
    void dateTexts();
    void localeFormatsOfCLocale();
    void localeFormatsOfUnitedStates();

    void urlFromClipboard_data();
    void urlFromClipboard();
    void beginCapture_data();
    void beginCapture();

private:
    // One folder for the whole object, so each test must leave it usable for the next.
    QTemporaryDir m_dir;
    AppState m_state;
    ScriptedUserInterface m_ui;

    // dataDirectory ends in a slash, so the name joins on directly.
    QString subjectPath() const { return m_state.dataDirectory + QStringLiteral("NEWS.URL"); }
    // What OK and Capture do once the dialog closed: reload the chosen file, then file.
    void fileEntry(const QString &url, const QString &text, const QString &stamp = QString());
};

void TestEntryFormat::init()
{
    // Stops the test at once if no folder could be made.
    QVERIFY(m_dir.isValid());
    m_state = AppState();
    m_state.dataDirectory = m_dir.path() + QLatin1Char('/');
    m_ui = ScriptedUserInterface();
    // QFile::remove removes a file, not a folder, so writeFailureIsReportedAndFileKept removes its
    // folder itself.
    QFile::remove(subjectPath());
}

void TestEntryFormat::fileEntry(const QString &url, const QString &text, const QString &stamp)
{
    // The load must come first: when it fails it clears currentFileName, and
    // fileThatCouldNotBeLoadedIsNotWritten shows FileCapture then writes nothing.
    m_state.currentFileName = subjectPath();
    LoadCurrentFile(m_state, m_ui);
    m_state.captureUrl = url;
    m_state.captureText = text;
    m_state.captureDateStamp = stamp;
    FileCapture(m_state, m_ui);
}

void TestEntryFormat::makeEntryLine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("line");

    // A line is the URL, a comma, the text, and any stamp after three spaces in brackets.
    QTest::newRow("url and text") << "http://a.example/"
                                  << "A page"
                                  << ""
                                  << "http://a.example/,A page";
    QTest::newRow("empty text takes the url") << "http://a/"
                                              << ""
                                              << ""
                                              << "http://a/,http://a/";
    // Text of spaces only is replaced by the URL.
    QTest::newRow("blank text counts as empty") << "http://a/"
                                                << "    "
                                                << ""
                                                << "http://a/,http://a/";
    QTest::newRow("empty text with date") << "http://a/"
                                          << ""
                                          << "12/13/26"
                                          << "http://a/,http://a/   [12/13/26]";
    // Spaces are trimmed at both ends of the URL and the text; those inside stay.
    QTest::newRow("blanks around go, inside stay") << "  http://a/ b  "
                                                   << "  two  words "
                                                   << ""
                                                   << "http://a/ b,two  words";
    // Only spaces are trimmed; tabs stay at either end.
    QTest::newRow("tabs are not blanks") << "\thttp://a/"
                                         << "t\t"
                                         << ""
                                         << "\thttp://a/,t\t";
    // The comma in the URL is escaped, so the first comma on the line is the separator.
    QTest::newRow("comma in url written as %2C") << "http://a/?x=1,2"
                                                 << "T"
                                                 << ""
                                                 << "http://a/?x=1%2C2,T";
    // The text is taken from the URL before escaping, so it keeps its commas while the URL part
    // has none.
    QTest::newRow("comma in url, no text: the text is the url as typed")
        << "https://www.google.com/maps/@52.5200,13.4050,14z"
        << ""
        << ""
        << "https://www.google.com/maps/@52.5200%2C13.4050%2C14z,"
           "https://www.google.com/maps/@52.5200,13.4050,14z";
    QTest::newRow("date and time") << "u"
                                   << "t"
                                   << "12/13/26 09:05:07 PM"
                                   << "u,t   [12/13/26 09:05:07 PM]";
    // A typed CR LF goes in unchanged, so this entry spans two lines of the file.
    QTest::newRow("line break in text kept") << "u"
                                             << "one\r\ntwo"
                                             << ""
                                             << "u,one\r\ntwo";
}

void TestEntryFormat::makeEntryLine()
{
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QString, stamp);
    QFETCH(QString, line);
    QCOMPARE(MakeEntryLine(url, text, stamp), line);
}

void TestEntryFormat::entryLineReadsBack_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readUrl");
    QTest::addColumn<QString>("readText");

    // Trimmed when made, so read back without the spaces.
    QTest::newRow("plain") << " http://a/ "
                           << " A "
                           << "http://a/"
                           << "A";
    QTest::newRow("empty text") << "http://a/"
                                << ""
                                << "http://a/"
                                << "http://a/";
    // The reader cuts at the first comma: a comma inside the URL is filed escaped, so
    // the URL reads back whole, as the same address.
    QTest::newRow("comma in url") << "http://a/?x=1,2"
                                  << "T"
                                  << "http://a/?x=1%2C2"
                                  << "T";
    // The reader splits only at the first comma, so the text part keeps all its commas.
    QTest::newRow("commas in url, no text") << "https://www.google.com/maps/@52.52,13.40,14z"
                                            << ""
                                            << "https://www.google.com/maps/@52.52%2C13.40%2C14z"
                                            << "https://www.google.com/maps/@52.52,13.40,14z";
}

void TestEntryFormat::entryLineReadsBack()
{
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QString, readUrl);
    QFETCH(QString, readText);
    // No stamp, so the text reads back exactly as made.
    const auto parts = ReadEntryLine(MakeEntryLine(url, text, QString()));
    QVERIFY(parts.has_value());
    QCOMPARE(parts->url, readUrl);
    QCOMPARE(parts->text, readText);
}

void TestEntryFormat::filingRewritesFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("told"); // that the file turned to UTF-8

    // An empty file gets an empty first line, the entry, a CR LF and an empty last line.
    QTest::newRow("first capture into empty file")
        << QByteArray() << "http://a/"
        << "A" << QByteArray("\r\nhttp://a/,A\r\n\r\n") << false;
    // On rewrite the leading empty line goes and the new entry follows the old one, then the empty
    // last line.
    QTest::newRow("second capture")
        << QByteArray("\r\nhttp://a/,A\r\n\r\n") << "http://b/"
        << "" << QByteArray("http://a/,A\r\nhttp://b/,http://b/\r\n\r\n") << false;
    // Leading spaces go from "  ,my own note", lines starting with a comma stay, and the three
    // empty lines at the end become one.
    QTest::newRow("lines starting with a comma kept")
        << QByteArray("  ,my own note\r\n,\r\na,A\r\n\r\n\r\n") << "b"
        << "B" << QByteArray(",my own note\r\n,\r\na,A\r\nb,B\r\n\r\n") << false;
    // A CR LF is added after the last line before the new entry.
    QTest::newRow("file without final line break")
        << QByteArray("a,A") << "b"
        << "B" << QByteArray("a,A\r\nb,B\r\n\r\n") << false;
    QTest::newRow("comma in url written as %2C")
        << QByteArray() << "http://a/?q=1,2"
        << "T" << QByteArray("\r\nhttp://a/?q=1%2C2,T\r\n\r\n") << false;
    // A line filed before keeps its comma; it still reads as it always did.
    QTest::newRow("older line with a comma in its url kept")
        << QByteArray("http://old/?q=1,2,T\r\n") << "http://a/?q=3,4"
        << "U" << QByteArray("http://old/?q=1,2,T\r\nhttp://a/?q=3%2C4,U\r\n\r\n") << false;
    // Only a comma in the URL is escaped; characters special to shells or HTML go in byte for
    // byte.
    QTest::newRow("shell and html metacharacters written unchanged")
        << QByteArray() << "http://a/?x=$(rm -rf ~);`id`|&<b>\"'*\\"
        << "<script>&amp;"
        << QByteArray("\r\nhttp://a/?x=$(rm -rf ~);`id`|&<b>\"'*\\,<script>&amp;\r\n\r\n") << false;
    // A new file is written as UTF-8, including a character outside the Basic Multilingual Plane.
    QTest::newRow("characters beyond ASCII written as UTF-8")
        << QByteArray() << "http://a/"
        << QString::fromUtf8("\u03a9 caf\u00e9 \u20ac \U0001F600 \u65e5\u672c")
        << QByteArray("\r\nhttp://a/,\xce\xa9 caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 "
                      "\xe6\x97\xa5\xe6\x9c\xac\r\n\r\n")
        << false;
    // A file keeps its encoding: its lines keep their bytes, and a new entry is written in
    // its code page while the code page holds every character of it.
    QTest::newRow("a Windows-1252 file keeps its bytes")
        << QByteArray("http://a/,Caf\xe9 cr\xe8me \x80\r\n") << "http://b/"
        << QString::fromUtf8("na\u00efve \u20ac")
        << QByteArray("http://a/,Caf\xe9 cr\xe8me \x80\r\nhttp://b/,na\xefve \x80\r\n\r\n")
        << false;
    // The new text needs a character Windows-1252 lacks, so the whole file is rewritten as UTF-8,
    // the old é included, and the user is told once.
    QTest::newRow("a Windows-1252 file turns to UTF-8 for a character it lacks")
        << QByteArray("http://a/,caf\xe9\r\n") << "http://b/" << QString::fromUtf8("\u65e5\u672c")
        << QByteArray("http://a/,caf\xc3\xa9\r\nhttp://b/,\xe6\x97\xa5\xe6\x9c\xac\r\n\r\n")
        << true;
    // One stray byte in a UTF-8 file: the file stays UTF-8 and the stray byte stays.
    QTest::newRow("a stray byte in a UTF-8 file")
        << QByteArray("http://a/,\xe6\x97\xa5 \xe9t\xc3\xa9\r\n") << "http://b/"
        << QString::fromUtf8("\u65e5\u672c\u8a9e caf\u00e9 \u20ac")
        << QByteArray(
               "http://a/,\xe6\x97\xa5 \xe9t\xc3\xa9\r\n"
               "http://b/,\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9 \xe2\x82\xac\r\n\r\n")
        << false;
    // A file ending partway through a UTF-8 sequence still counts as UTF-8; the partial bytes stay
    // and a CR LF follows them.
    QTest::newRow("a UTF-8 character cut off at the end")
        << QByteArray("http://a/,\xe6\x97\xa5\xe6\x97") << "http://b/"
        << QString::fromUtf8("\u65e5\u672c\u8a9e caf\u00e9 \u20ac")
        << QByteArray(
               "http://a/,\xe6\x97\xa5\xe6\x97\r\n"
               "http://b/,\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9 \xe2\x82\xac\r\n\r\n")
        << false;
    // Files written by other programs: each line stays a line of its own, the mark goes.
    QTest::newRow("LF-only file") << QByteArray("a,Alpha\nb,Beta\n") << "c"
                                  << "C" << QByteArray("a,Alpha\r\nb,Beta\r\nc,C\r\n\r\n") << false;
    // The mark goes and the missing final line break is added.
    QTest::newRow("byte-order mark dropped")
        << QByteArray("\xef\xbb\xbf"
                      "a,Alpha\r\nb,Beta")
        << "c"
        << "C" << QByteArray("a,Alpha\r\nb,Beta\r\nc,C\r\n\r\n") << false;
    // The description's CR LF goes in as typed.
    QTest::newRow("line break typed in the description")
        << QByteArray() << "u"
        << "one\r\ntwo" << QByteArray("\r\nu,one\r\ntwo\r\n\r\n") << false;
}

void TestEntryFormat::filingRewritesFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QByteArray, after);
    QFETCH(bool, told);
    QVERIFY(WriteBytes(subjectPath(), before));
    fileEntry(url, text);
    QCOMPARE(ReadBytes(subjectPath()), after);
    // A message only for the row whose file turned to UTF-8.
    QCOMPARE(m_ui.messages.size(), told ? 1 : 0);
    if (told)
        QVERIFY(m_ui.lastMessage().text.contains(QStringLiteral("now saved in UTF-8")));
    // Read back, every line is what was there and what was filed.
    m_state.currentFileText.clear();
    // currentFileName staying set shows the rewritten file loads again; the comparison is on
    // decoded text, so it holds for Windows-1252 files too.
    LoadCurrentFile(m_state, m_ui);
    QCOMPARE(m_state.currentFileName, subjectPath());
    QVERIFY(m_state.currentFileText.contains(MakeEntryLine(url, text, QString())));
}

void TestEntryFormat::twoCapturesIntoEmptyFile()
{
    // A zero-byte file.
    QVERIFY(WriteBytes(subjectPath(), QByteArray()));
    fileEntry(QStringLiteral("http://a/"), QStringLiteral("A"), QStringLiteral("12/13/26"));
    fileEntry(QStringLiteral("http://b/"), QString());
    // The first capture's leading empty line is gone after the second, and the stamp stays part of
    // the text.
    QCOMPARE(ReadBytes(subjectPath()),
        QByteArray("http://a/,A   [12/13/26]\r\nhttp://b/,http://b/\r\n\r\n"));
    // No reload after the second filing, so the text in memory was updated along with the file.
    QCOMPARE(Describe(ReadEntries(m_state.currentFileText)),
        QStringLiteral("http://a/|A   [12/13/26] ; http://b/|http://b/"));
}

void TestEntryFormat::fileThatCouldNotBeLoadedIsNotWritten()
{
    // 32001 bytes: one more than can be loaded.
    const QByteArray big = QByteArray(31999, 'x') + "\r\n";
    // 31999 'x' bytes plus CR LF.
    QCOMPARE(big.size(), 32001);
    QVERIFY(WriteBytes(subjectPath(), big));
    // The load fails, currentFileName is cleared, the file keeps its bytes and one "File Error" is
    // shown.
    fileEntry(QStringLiteral("http://a/"), QStringLiteral("A"));
    QCOMPARE(m_state.currentFileName, QString());
    QCOMPARE(ReadBytes(subjectPath()), big);
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("File Error"));
}

void TestEntryFormat::largeEntryNeverMakesFileTooLong()
{
    // A 1 MB clipboard would make a file no load could take again: it is not written, the
    // user is told why, and the file and its text in memory stay as they were, so the
    // next capture goes in.
    QVERIFY(WriteBytes(subjectPath(), QByteArray("a,A\r\n")));
    const QString url = QStringLiteral("http://a/") + QString(1 << 20, QLatin1Char('y'));
    // UrlFromClipboard drops the trailing line break; with no text the URL is used as the text, so
    // it appears twice in the line.
    fileEntry(UrlFromClipboard(url + QStringLiteral("\n")), QString());
    QCOMPARE(ReadBytes(subjectPath()), QByteArray("a,A\r\n"));
    QCOMPARE(m_state.currentFileText, QStringLiteral("a,A\r\n"));
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("File Error"));
    QVERIFY(m_ui.lastMessage().text.startsWith(QStringLiteral("Sorry...maximum allowable")));
    // The reported length is the old 5 bytes, the URL twice (1048585 characters each), the comma,
    // and 4 bytes for the CR LF after the entry and the empty last line: 5 + 2097170 + 1 + 4 =
    // 2097180.
    QVERIFY(m_ui.lastMessage().text.contains(
        QStringLiteral("your file NEWS (length = %1 bytes)").arg(5 + 2 * url.size() + 1 + 4)));

    // Still one message: this capture is filed normally after the old line.
    fileEntry(QStringLiteral("http://b/"), QStringLiteral("B"));
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(ReadBytes(subjectPath()), QByteArray("a,A\r\nhttp://b/,B\r\n\r\n"));
}

void TestEntryFormat::turningToUtf8CountsTowardTheLimit()
{
    // 31,200 bytes of Windows-1252 with an accented letter in each line: turned to UTF-8 it
    // would pass 32000 bytes, so an entry the code page cannot hold is refused before
    // anything is written, while one it can hold is filed in it.
    QByteArray old;
    // Each line is 33 bytes with three accented bytes, so 946 lines give 31218 bytes; as UTF-8
    // each accented byte takes two, adding 2838 to reach 34056, over 32000.
    while (old.size() < 31200)
        old += "http://a/,Caf\xe9 cr\xe8me \xe0 la carte\r\n";
    QVERIFY(WriteBytes(subjectPath(), old));
    // A character Windows-1252 lacks would force the whole file into UTF-8, so nothing is written.
    fileEntry(QStringLiteral("http://b/"), QString::fromUtf8("\u65e5"));
    QCOMPARE(ReadBytes(subjectPath()), old);
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().title, QStringLiteral("File Error"));
    QVERIFY(m_ui.lastMessage().text.contains(QStringLiteral("UTF-8")));

    // "déjà" fits the code page: 18 more single-byte bytes bring the file to 31236, under the
    // limit.
    fileEntry(QStringLiteral("http://b/"), QString::fromUtf8("d\u00e9j\u00e0"));
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(ReadBytes(subjectPath()), old + "http://b/,d\xe9j\xe0\r\n\r\n");
    // And it is still a file the program opens.
    LoadCurrentFile(m_state, m_ui);
    // The file still loads, with no new message.
    QCOMPARE(m_state.currentFileName, subjectPath());
    QCOMPARE(m_ui.messages.size(), 1);
}

void TestEntryFormat::fileDeletedBeforeFilingIsMadeAgain()
{
    // The user chose the file, then it went away before OK: the reload makes it afresh
    // and the entry is not lost.
    QVERIFY(WriteBytes(subjectPath(), QByteArray("a,A\r\n")));
    m_state.currentFileName = subjectPath();
    LoadCurrentFile(m_state, m_ui);
    // Removed after the load, before filing.
    QVERIFY(QFile::remove(subjectPath()));
    fileEntry(QStringLiteral("http://b/"), QStringLiteral("B"));
    // The reload inside fileEntry starts from no file, so only the new entry is written, as into
    // an empty file; the earlier "a,A" is not kept.
    QCOMPARE(ReadBytes(subjectPath()), QByteArray("\r\nhttp://b/,B\r\n\r\n"));
}

// A subject stored as "news.url" is loaded; before the entry is filed another program
// renames it, removes it or makes another file of the name. The entry goes where the
// lookup finds the file now: the exact name first, else the file that was loaded, else
// any name that matches, else the name as formed.
void TestEntryFormat::filingFindsTheFileAsItIsNow_data()
{
    QTest::addColumn<QString>("renamedTo"); // empty: not renamed
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("made"); // a new file holding "other"; empty: none
    QTest::addColumn<QStringList>("after");

    // Every file that receives the entry holds the loaded text plus "b,B", then an empty line.
    const QString filed = QStringLiteral("a,A\r\nb,B\r\n\r\n");
    // The name as formed is upper case, but the file found on disk is news.url, and that is the
    // one written.
    QTest::newRow("untouched") << QString() << false << QString()
                               << QStringList{ QStringLiteral("news.url=") + filed };
    QTest::newRow("renamed in another case") << QStringLiteral("News.url") << false << QString()
                                             << QStringList{ QStringLiteral("News.url=") + filed };
    QTest::newRow("renamed to the exact name") << QStringLiteral(
        "NEWS.URL") << false << QString() << QStringList{ QStringLiteral("NEWS.URL=") + filed };
    // AppendEntry does no reload, so the text loaded before the removal is written back under the
    // name as formed.
    QTest::newRow("removed") << QString() << true << QString()
                             << QStringList{ QStringLiteral("NEWS.URL=") + filed };
    // old.url no longer matches, so it keeps its one line and NEWS.URL is made.
    QTest::newRow("renamed away") << QStringLiteral("old.url") << false << QString()
                                  << QStringList{ QStringLiteral("NEWS.URL=") + filed,
                                         QStringLiteral("old.url=a,A\r\n") };
    // Only the new file matches, so its "other" is replaced by the loaded text and the entry.
    QTest::newRow("removed, another case made")
        << QString() << true << QStringLiteral("nEWS.url")
        << QStringList{ QStringLiteral("nEWS.url=") + filed };
    // Of two names that match, the entry joins the text it was loaded with: the other
    // file, even one under the exact name, is not written over.
    QTest::newRow("the exact name made")
        << QString() << false << QStringLiteral("NEWS.URL")
        << QStringList{ QStringLiteral("NEWS.URL=other"), QStringLiteral("news.url=") + filed };
    // Two matching names: the loaded news.url gets the entry and News.url keeps "other".
    QTest::newRow("another case made")
        << QString() << false << QStringLiteral("News.url")
        << QStringList{ QStringLiteral("News.url=other"), QStringLiteral("news.url=") + filed };
}

void TestEntryFormat::filingFindsTheFileAsItIsNow()
{
    QFETCH(QString, renamedTo);
    QFETCH(bool, removed);
    QFETCH(QString, made);
    QFETCH(QStringList, after);

    // A folder for each row, so the listing below shows only this row's files.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QDir data(folder.path());
    m_state.dataDirectory = folder.path() + QLatin1Char('/');
    QVERIFY(WriteBytes(data.filePath(QStringLiteral("news.url")), "a,A\r\n"));
    // Formed in upper case while the file on disk is lower case; the comparison that follows shows
    // the load finds it.
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("NEWS.URL");
    LoadCurrentFile(m_state, m_ui);
    QCOMPARE(m_state.currentFileText, QStringLiteral("a,A\r\n"));

    if (!renamedTo.isEmpty())
        QVERIFY(data.rename(QStringLiteral("news.url"), renamedTo));
    if (removed)
        QVERIFY(data.remove(QStringLiteral("news.url")));
    if (!made.isEmpty())
        QVERIFY(WriteBytes(data.filePath(made), "other"));
    // Called directly, with no reload, so it works on the text loaded before the folder was
    // changed.
    AppendEntry(m_state, m_ui, QStringLiteral("b,B"));

    QStringList files;
    // Listed in name order, so the expected list is in that order.
    for (const QString &name : data.entryList(QDir::Files, QDir::Name))
        files.append(name + QLatin1Char('=') + QString::fromUtf8(ReadBytes(data.filePath(name))));
    QCOMPARE(files, after);
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestEntryFormat::writeFailureIsReportedAndFileKept()
{
    // The path is a folder: the reload fails, the file is given up, nothing is written.
    // With the file loaded first and the data folder gone, the write itself fails.
    QVERIFY(WriteBytes(subjectPath(), QByteArray("a,A\r\n")));
    // Loads the file, then a folder takes its place under the same name.
    m_state.currentFileName = subjectPath();
    LoadCurrentFile(m_state, m_ui);
    QVERIFY(QFile::remove(subjectPath()));
    QVERIFY(QDir().mkdir(subjectPath()));
    // The write fails: one message starting "Error: " and the folder left as it was.
    AppendEntry(m_state, m_ui, QStringLiteral("b,B"));
    QCOMPARE(m_ui.messages.size(), 1);
    QVERIFY(m_ui.lastMessage().text.startsWith(QStringLiteral("Error: ")));
    QVERIFY(QFileInfo(subjectPath()).isDir());
    // Removing the folder leaves the shared data folder as init expects it.
    QVERIFY(QDir().rmdir(subjectPath()));
}

void TestEntryFormat::dateTexts_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("stamp");

    const QDate day(2026, 12, 13);
    QTest::newRow("date and time, evening")
        << QDateTime(day, QTime(21, 5, 7)) << 0 << "12/13/26 09:05:07 PM";
    QTest::newRow("date and time, exactly midnight")
        << QDateTime(day, QTime(0, 0, 0)) << 0 << "12/13/26";
    QTest::newRow("date and time, a second after midnight")
        << QDateTime(day, QTime(0, 0, 1)) << 0 << "12/13/26 12:00:01 AM";
    QTest::newRow("date and time, noon")
        << QDateTime(day, QTime(12, 0, 0)) << 0 << "12/13/26 12:00:00 PM";
    // Option 1 gives the date alone whatever the time, zero-padded.
    QTest::newRow("date only") << QDateTime(QDate(2027, 1, 5), QTime(8, 30, 0)) << 1 << "01/05/27";
    QTest::newRow("no date") << QDateTime(day, QTime(8, 30, 0)) << 2 << "";
    // Any option other than 0 or 1 gives an empty stamp.
    QTest::newRow("unknown option gives none") << QDateTime(day, QTime(8, 30, 0)) << 7 << "";
}

void TestEntryFormat::dateTexts()
{
    QFETCH(QDateTime, moment);
    QFETCH(int, option);
    QFETCH(QString, stamp);
    QCOMPARE(DateStampText(option, moment, UnitedStates), stamp);
}

void TestEntryFormat::localeFormatsOfCLocale()
{
    // The locale name is copied before any change, since a later setlocale call may overwrite the
    // returned string.
    const QByteArray saved = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    // The locale is restored before any check, because a failing QCOMPARE returns from the test
    // and would leave it changed.
    const DateFormats formats = LocaleDateFormats();
    std::setlocale(LC_TIME, saved.constData());
    QCOMPARE(formats.date, QByteArray("%m/%d/%y"));
    // The C locale's time is on a 24-hour clock.
    QCOMPARE(formats.time, QByteArray("%H:%M:%S"));
    // GeneralDateText joins the date and the time with one space.
    QCOMPARE(GeneralDateText(QDateTime(QDate(2026, 12, 13), QTime(21, 5, 7)), formats),
        QStringLiteral("12/13/26 21:05:07"));
}

void TestEntryFormat::localeFormatsOfUnitedStates()
{
    const QByteArray saved = std::setlocale(LC_TIME, nullptr);
    // A null return means the locale is missing and nothing was changed.
    if (!std::setlocale(LC_TIME, "en_US.UTF-8"))
        QSKIP("the en_US.UTF-8 locale is not installed here");
    const DateFormats formats = LocaleDateFormats();
    // The text is made while the locale is still set.
    const QString text = GeneralDateText(QDateTime(QDate(2026, 12, 13), QTime(21, 5, 7)), formats);
    std::setlocale(LC_TIME, saved.constData());
    // Only the month/day start and the 12-hour time at the end are checked.
    QVERIFY2(text.startsWith(QStringLiteral("12/13/")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("09:05:07 PM")), qPrintable(text));
}

void TestEntryFormat::urlFromClipboard_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("url");

    QTest::newRow("blanks around") << "   http://a/  "
                                   << "http://a/";
    // Line breaks at the end, and the spaces among them, are removed.
    QTest::newRow("trailing line breaks with blanks between") << " http://a/ \r\n  \r\n \r\n  "
                                                              << "http://a/";
    QTest::newRow("LF line ends of this platform") << "http://a/\n\n"
                                                   << "http://a/";
    // A line break inside stays.
    QTest::newRow("line break inside stays") << "http://a/\r\nmore\r\n"
                                             << "http://a/\r\nmore";
    QTest::newRow("LF inside becomes CR LF") << "a\nb"
                                             << "a\r\nb";
    // Spaces go from the start, but a line break there stays.
    QTest::newRow("leading line break stays") << "\r\nhttp://a/"
                                              << "\r\nhttp://a/";
    // Reduces to empty, which BeginCapture treats like an empty clipboard.
    QTest::newRow("only blanks and line breaks") << "  \r\n \n  "
                                                 << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("tab is not a blank") << "http://a/\t"
                                        << "http://a/\t";
}

void TestEntryFormat::urlFromClipboard()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, url);
    QCOMPARE(UrlFromClipboard(clipboard), url);
}

void TestEntryFormat::beginCapture_data()
{
    QTest::addColumn<QString>("currentFile");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The missing file is checked before the clipboard, with an Information icon.
    QTest::newRow("no current file")
        << ""
        << "http://a/" << false << int(UserInterface::Icon::Information) << "URL Vorrel 95"
        << "Unable to paste. No file has been selected, so there is nothing to paste "
           "into.\r\n\r\nYou can use the \"File...\" button to select a file.";
    QTest::newRow("empty clipboard")
        << "NEWS.URL"
        << "" << false << int(UserInterface::Icon::Exclamation) << "URL VORREL"
        << "No URL to paste!";
    // A clipboard that reduces to nothing gets the empty-clipboard message.
    QTest::newRow("clipboard of blanks and line breaks")
        << "NEWS.URL"
        << " \r\n \r\n"
        << false << int(UserInterface::Icon::Exclamation) << "URL VORREL"
        << "No URL to paste!";
    // No message here, so icon and title are not checked.
    QTest::newRow("a URL") << "NEWS.URL"
                           << " http://a/\r\n"
                           << true << 0 << ""
                           << "";
}

void TestEntryFormat::beginCapture()
{
    QFETCH(QString, currentFile);
    QFETCH(QString, clipboard);
    QFETCH(bool, goesOn);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    m_state.currentFileName = currentFile;
    m_ui.clipboard = clipboard;
    // A leftover text, to show BeginCapture replaces it.
    m_state.captureText = QStringLiteral("from before");
    QCOMPARE(BeginCapture(m_state, m_ui), goesOn);
    if (goesOn) {
        QCOMPARE(m_ui.messages.size(), 0);
        // Both URL and text are set to the cleaned clipboard URL.
        QCOMPARE(m_state.captureUrl, QStringLiteral("http://a/"));
        QCOMPARE(m_state.captureText, QStringLiteral("http://a/"));
    } else {
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(int(m_ui.lastMessage().icon), icon);
        QCOMPARE(m_ui.lastMessage().title, title);
        QCOMPARE(m_ui.lastMessage().text, text);
        // Each refusal offers only an OK button.
        QCOMPARE(m_ui.lastMessage().buttons, UserInterface::Buttons::Ok);
    }
}

// No widgets are made, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestEntryFormat)
#include "tst_entryformat.moc"
