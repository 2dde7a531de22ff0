// Subject files out to a bookmarks file and back: the date stamp, the round trip, where
// imported links go (duplicates, the size limit, names no file can carry, unsafe links),
// bad input that writes nothing, and the export's questions.

#include "bookmarks/bookmarks.h"
#include "capture/entryformat.h"
#include "foreignfiles.h"
#include "subjectfixture.h"
#include "subjects/datadirectory.h"
#include "subjects/textfiles.h"

#include <QTest>
#include <ctime>

using Icon = UserInterface::Icon;
using Answer = UserInterface::Answer;

namespace {

// strftime patterns: month/day/two-digit year and a 12-hour clock with AM/PM, so "11/14/23
// 10:13:20 PM" matches them and "22:13:20" does not.
const DateFormats UnitedStates{ "%m/%d/%y", "%I:%M:%S %p" };

// A subject file as the capture leaves it: the lines, then an empty line.
QByteArray CapturedFile(const QStringList &lines)
{
    // The first CrLf ends the last line and the second adds the empty line, so two lines "a" and
    // "b" give "a\r\nb\r\n\r\n".
    return (lines.join(CrLf) + CrLf + CrLf).toUtf8();
}

QByteArray Bookmarks(const QByteArray &body)
{
    // Puts the body inside the header lines and the outer DL list of a full bookmarks file, so
    // ReadBookmarks sees a whole file and not a fragment.
    return "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
        + body + "</DL><p>\n";
}

QByteArray Folder(const QByteArray &name, const QByteArray &links)
{
    // A folder is an H3 heading followed by its own DL list; the links passed in land inside that
    // inner list.
    return "<DT><H3>" + name + "</H3>\n<DL><p>\n" + links + "</DL><p>\n";
}

QByteArray Link(
    const QByteArray &url, const QByteArray &title, const QByteArray &date = QByteArray())
{
    // ADD_DATE is left out entirely when no date is given, rather than written empty. URL and
    // title go in unescaped, so tests can pass entities such as &amp; through as the file would
    // hold them.
    return "<DT><A HREF=\"" + url + "\""
        + (date.isEmpty() ? QByteArray() : " ADD_DATE=\"" + date + "\"") + ">" + title + "</A>\n";
}

} // namespace

// Each slot ending in _data supplies rows to the slot of the same name, which QTest runs once per
// row.
class TestBookmarks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void splitDateStamp_data();
    void splitDateStamp();
    void makeSubjectName_data();
    void makeSubjectName();
    void roundTrip_data();
    void roundTrip();
    void importPlacesLinks();
    void importCancelled();
    void importOverflows();
    void importReloadsCurrentFile();
    void importLeavesFilesChangedMeanwhile();
    void importAddsToAFileStoredInLowerCase();
    void importLooseLinksNamedByTheFile();
    void importLongFolderNames();
    void importWriteFailureSparesTheOthers();
    void importSummaryIsCut();
    void badInput_data();
    void badInput();
    void truncatedAccepted();
    void exportQuestions();
    void exportSelected();
    void exportReadsEveryLineEnd_data();
    void exportReadsEveryLineEnd();
    void importIntoEveryLineEnd_data();
    void importIntoEveryLineEnd();
    void importEscapesCommaInUrl();
};

void TestBookmarks::initTestCase()
{
    // Dates are compared as UTC here, whatever the machine's zone.
    qputenv("TZ", "UTC");
    // tzset makes the C library read TZ again now; the expected seconds below are UTC values, and
    // the date texts only match them in that zone.
    tzset();
}

void TestBookmarks::splitDateStamp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("date");
    // 1700000000 seconds is 11/14/23 at 22:13:20 UTC; the date-only row expects 1699920000, which
    // is 80000 seconds (22 h 13 min 20 s) earlier, that day's midnight.
    QTest::newRow("date and time") << "Title   [11/14/23 10:13:20 PM]"
                                   << "Title" << qint64(1700000000);
    QTest::newRow("date only") << "Title   [11/14/23]"
                               << "Title" << qint64(1699920000);
    // Only the bracket group at the end, after three blanks, is a stamp; the earlier "[x]" stays
    // part of the title.
    QTest::newRow("brackets before the stamp") << "A [x]   [11/14/23]"
                                               << "A [x]" << qint64(1699920000);
    QTest::newRow("not a date") << "Title   [sometime]"
                                << "Title   [sometime]" << qint64(0);
    // The stamp needs three blanks before it; with one blank the whole text is the title and the
    // date is 0.
    QTest::newRow("one blank") << "Title [11/14/23]"
                               << "Title [11/14/23]" << qint64(0);
    // Month 13 and day 45 do not parse, so nothing is split off and the date stays 0.
    QTest::newRow("impossible date") << "Title   [13/45/23]"
                                     << "Title   [13/45/23]" << qint64(0);
    // No option writes these, so they would not come back the same: they stay text.
    QTest::newRow("other time form") << "Title   [11/14/23 22:13:20]"
                                     << "Title   [11/14/23 22:13:20]" << qint64(0);
    // Read as a stamp, this would give the same 1699920000 as the date-only row, so one number
    // would stand for two texts; it is kept as text.
    QTest::newRow("midnight with its time") << "Title   [11/14/23 12:00:00 AM]"
                                            << "Title   [11/14/23 12:00:00 AM]" << qint64(0);
    // The stamp must end the text; anything after the bracket leaves the whole text as the title.
    QTest::newRow("something after") << "Title   [11/14/23] more"
                                     << "Title   [11/14/23] more" << qint64(0);
}

void TestBookmarks::splitDateStamp()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(qint64, date);
    // A date of 0 means no stamp was found, and the title is then the input unchanged.
    const StampedTitle split = SplitDateStamp(text, UnitedStates);
    QCOMPARE(split.title, title);
    QCOMPARE(split.date, date);
}

void TestBookmarks::makeSubjectName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "News"
                           << "News";
    // Each slash and backslash becomes an underscore, so no separator survives in the name.
    QTest::newRow("slashes") << "a/b\\c"
                             << "a_b_c";
    // The dots stay but every separator is gone, so the result names one file inside the data
    // directory.
    QTest::newRow("up and out") << "../../etc/passwd"
                                << ".._.._etc_passwd";
    // The ampersand and the blanks stay; each of : < " > | * ? becomes one underscore, so "*?"
    // gives "__".
    QTest::newRow("windows characters") << "R&D: <\"x\"> | *?"
                                        << "R&D_ __x__ _ __";
    // A tab and the byte 0x01 are control characters, and each becomes one underscore.
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01") << "a_b_";
    // Blanks and dots are trimmed only at the two ends; the blanks inside the name stay.
    QTest::newRow("blanks and dots at the ends") << "  Trip to Rome...  "
                                                 << "Trip to Rome";
    // When trimming leaves nothing, the name falls back to "Bookmarks".
    QTest::newRow("nothing left") << " .. "
                                  << "Bookmarks";
    // A file name holds 255 bytes: the name in capitals, in UTF-8, and ".URL".
    QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(251, QLatin1Char('x'));
    // The 250 x's take 250 bytes; the first emoji needs 4 more in UTF-8, 254 in all, over 251, so
    // the cut falls before it and never splits its surrogate pair.
    QTest::newRow("long, a pair at the cut")
        << QString(250, QLatin1Char('x')) + QStringLiteral("😀😀") << QString(250, QLatin1Char('x'));
    // U+65E5 takes three bytes in UTF-8: 83 of them are 249 bytes and fit, 84 would be 252 and do
    // not.
    QTest::newRow("long CJK, cut by bytes")
        << QString(100, QChar(0x65E5)) << QString(83, QChar(0x65E5));
    // U+0250 takes two bytes but its capital takes three, so the length is counted on the
    // capitalised name: 83 × 3 = 249, although 100 small ones would fill only 200.
    QTest::newRow("capitals take more bytes")
        << QString(100, QChar(0x0250)) << QString(83, QChar(0x0250));
    // Non-ASCII letters pass unchanged, and the name keeps its small letters here.
    QTest::newRow("unicode stays") << "日本 Ünïcödé"
                                   << "日本 Ünïcödé";
}

void TestBookmarks::makeSubjectName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    // The name keeps the case it was given; the capitals of imported file names such as A_B_C do
    // not come from this step.
    QCOMPARE(MakeSubjectName(folder), name);
}

// Export, then import into an empty data directory: the same subject files, byte for
// byte, whatever the date option in force when importing.
void TestBookmarks::roundTrip_data()
{
    QTest::addColumn<int>("dateTimeOption");
    QTest::newRow("date and time") << 0;
    QTest::newRow("date only") << 1;
    QTest::newRow("no date") << 2;
}

void TestBookmarks::roundTrip()
{
    // Only the importing side varies the option; the stamps already in the exported file must come
    // back whole whatever it is.
    QFETCH(int, dateTimeOption);
    const DateFormats formats = LocaleDateFormats();
    // Both times fall on 11/14/23 in UTC, one at 22:13:20 and one at midnight, so NEWS holds one
    // full stamp and one date-only stamp.
    const QDateTime afternoon = QDateTime::fromSecsSinceEpoch(1700000000);
    const QDateTime midnight = QDateTime::fromSecsSinceEpoch(1699920000);
    SubjectFixture from;
    // Written as a capture writes them, in the program's own encoding.
    const auto lay = [&](const char *name, const QStringList &lines) {
        QVERIFY(WriteTextFile(
            from.ui, from.data(QLatin1String(name)), lines.join(CrLf) + CrLf, SubjectFileEncoding));
    };
    // The entries cover & and <video> in a title, an empty title, one address filed twice under
    // different texts, quotes, a comma, CJK and an emoji, a hand-typed bracket that is not a date,
    // and a literal "&amp;" with two blanks that must come back as typed.
    lay("NEWS.URL",
        { MakeEntryLine(QStringLiteral("https://a.example/?x=1&y=2"),
              QStringLiteral("Tips & tricks for <video> tags"),
              GeneralDateText(afternoon, formats)),
            MakeEntryLine(
                QStringLiteral("https://b.example/"), QString(), ShortDateText(midnight, formats)),
            MakeEntryLine(QStringLiteral("https://a.example/?x=1&y=2"),
                QStringLiteral("The same address, another text"), QString()),
            MakeEntryLine(QStringLiteral("https://c.example/\"q\""),
                QStringLiteral("Commas, \"quotes\" and 日本 😀"), QString()),
            QStringLiteral("https://d.example/,Typed by hand   [not a date]"),
            QStringLiteral("https://e.example/,Two  blanks &amp; an entity as typed") });
    lay("SPORT.URL",
        { MakeEntryLine(QStringLiteral("https://f.example/"), QStringLiteral("Match"),
            GeneralDateText(afternoon.addSecs(3600), formats)) });
    const QString file = from.tmp.path() + QStringLiteral("/out.html");
    from.ui.saveAnswers.enqueue(file);
    ExportBookmarks(from.state, from.ui);
    // Six entries in NEWS and one in SPORT give 7 links in 2 subject files.
    QCOMPARE(from.ui.messageTexts(),
        QStringList{ QStringLiteral("7 links in 2 subject files written to \"%1\".").arg(file) });

    SubjectFixture to;
    to.state.dateTimeOption = dateTimeOption;
    to.ui.openAnswers.enqueue(file);
    to.ui.answers.enqueue(Answer::Ok);
    // ImportBookmarks returns true only when it wrote something.
    QVERIFY(ImportBookmarks(to.state, to.ui));
    QCOMPARE(to.ui.messages.size(), 1);
    // All 7 are new: the repeated address counts twice because its text differs.
    QVERIFY(to.ui.messages.at(0).text.startsWith(
        QStringLiteral("7 links in 2 subject files, 0 already filed.")));
    // The same file names appear, and the loop below requires the same bytes in each.
    QCOMPARE(SubjectFixture::entries(to.state.dataDirectory),
        SubjectFixture::entries(from.state.dataDirectory));
    for (const char *name : { "NEWS.URL", "SPORT.URL" })
        QCOMPARE(SubjectFixture::read(to.data(QLatin1String(name))),
            SubjectFixture::read(from.data(QLatin1String(name))));

    // Imported again, everything is filed already and nothing is written.
    to.ui.openAnswers.enqueue(file);
    // Returns false because nothing was written; the message says so instead of asking the
    // question.
    QVERIFY(!ImportBookmarks(to.state, to.ui));
    QCOMPARE(to.ui.lastMessage().text,
        QStringLiteral("No new links.\r\n\r\n0 links in 0 subject files, 7 already filed."));
    QCOMPARE(SubjectFixture::read(to.data(QStringLiteral("NEWS.URL"))),
        SubjectFixture::read(from.data(QStringLiteral("NEWS.URL"))));
}

void TestBookmarks::importPlacesLinks()
{
    SubjectFixture f;
    f.state.dateTimeOption = 1;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,Already here\r\n\r\n") });
    const QString file = f.tmp.path() + QStringLiteral("/my bookmarks.html");
    // Counted: b with its date, b twice, c, n and the loose link are 5 new links; "Already here"
    // and the second dated b are 2 already filed; the javascript: link is skipped; they fill NEWS,
    // A_B_C and MY BOOKMARKS.
    f.write(file,
        Bookmarks(
            Folder("News",
                Link("https://a.example/", "Already here")
                    + Link("https://b.example/", "B", "1700000000")
                    + Link("https://b.example/", "B", "1700000000")
                    // The same address under another text is another entry.
                    + Link("https://b.example/", "B twice") + Link("javascript:alert(1)", "script"))
            + Folder("a/b:c", Link("https://c.example/?p=1&amp;q=2", "C &amp; c"))
            // Folders of one name, letter case ignored, fill one subject file.
            + Folder("NEWS", Link("https://n.example/", "N"))
            + Link("https://loose.example/", "")));
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QCOMPARE(f.ui.messages.size(), 1);
    // The summary is a question with Ok and Cancel, and the queued Ok goes on with the import.
    QCOMPARE(f.ui.messages.at(0).icon, Icon::Question);
    QCOMPARE(f.ui.messages.at(0).buttons, UserInterface::Buttons::OkCancel);
    QCOMPARE(f.ui.messages.at(0).text,
        QStringLiteral("5 links in 3 subject files, 2 already filed.\r\n"
                       "Into NEWS, A_B_C (new), MY BOOKMARKS (new).\r\n"
                       "Folder name made a file name: \"a/b:c\" → A_B_C\r\n"
                       "1 link skipped (javascript: and data: links).\r\n\r\n"
                       "Add these links to the subject files?"));
    // The file's stamp whole, though the date option writes the date only.
    const QString date
        = GeneralDateText(QDateTime::fromSecsSinceEpoch(1700000000), LocaleDateFormats());
    // The old line stays first and the new ones follow in file order, the second NEWS folder's N
    // last; the dated B gets three blanks and its bracketed stamp.
    QCOMPARE(f.read(f.data(QStringLiteral("NEWS.URL"))),
        QStringLiteral("https://a.example/,Already here\r\nhttps://b.example/,B   "
                       "[%1]\r\nhttps://b.example/,B twice\r\nhttps://n.example/,N\r\n\r\n")
            .arg(date)
            .toUtf8());
    // &amp; is decoded to & in both the URL and the title.
    QCOMPARE(f.read(f.data(QStringLiteral("A_B_C.URL"))),
        QByteArray("https://c.example/?p=1&q=2,C & c\r\n\r\n"));
    // Links in no folder go to the subject named by the file; an empty title is the URL.
    QCOMPARE(f.read(f.data(QStringLiteral("MY BOOKMARKS.URL"))),
        QByteArray("https://loose.example/,https://loose.example/\r\n\r\n"));
}

void TestBookmarks::importCancelled()
{
    SubjectFixture f;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n") });
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    f.write(file, Bookmarks(Folder("News", Link("https://b.example/", "B"))));
    // A listing of the whole fixture before the import; comparing it after Cancel shows nothing
    // was created or changed.
    const QStringList before = f.everything();
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Cancel);
    QVERIFY(!ImportBookmarks(f.state, f.ui));
    QCOMPARE(f.everything(), before);
}

// A subject file is filled to the size limit and no further; the rest goes into NAME-2,
// NAME-3, and the summary names them. Each file can still be loaded.
void TestBookmarks::importOverflows()
{
    SubjectFixture f;
    f.state.dateTimeOption = 2;
    QStringList lines;
    // Old entries are added until the text reaches 31000 characters, which leaves less than 1000
    // bytes below the 32000 of the summary for the new links.
    for (int i = 0; lines.join(CrLf).size() < 31000; ++i)
        lines.append(QStringLiteral("https://old.example/%1,Old entry number %1").arg(i));
    f.write(f.data(QStringLiteral("NEWS.URL")), CapturedFile(lines));
    QByteArray links;
    // Each new link files as at most 78 bytes: a 23-character URL, a comma, a 52-character title
    // and CRLF. Six hundred of them are near 47000 bytes, so beyond the room left in NEWS they
    // fill NEWS-2 and spill into NEWS-3.
    for (int i = 0; i < 600; ++i)
        links += Link("https://new.example/" + QByteArray::number(i),
            "New link " + QByteArray::number(i) + QByteArray(40, 'x'));
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    f.write(file, Bookmarks(Folder("News", links)));
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QCOMPARE(f.ui.messages.size(), 1);
    QVERIFY2(f.ui.messages.at(0).text.startsWith(
                 QStringLiteral("600 links in 3 subject files, 0 already filed.\r\n"
                                "Into NEWS, NEWS-2 (new), NEWS-3 (new).\r\n"
                                "Past 32000 bytes: NEWS → NEWS-2, NEWS-3\r\n")),
        qPrintable(f.ui.messages.at(0).text));
    int entries = 0;
    for (const char *name : { "NEWS.URL", "NEWS-2.URL", "NEWS-3.URL" }) {
        const QString path = f.data(QLatin1String(name));
        // No file exceeds the limit, each reads back complete, and the entries add up to the old
        // lines plus 600, so none was lost or filed twice.
        QVERIFY(QFileInfo(path).size() <= MaxTextFileLength);
        const TextFileContent content = ReadTextFile(f.ui, path);
        QVERIFY2(content.complete, name);
        entries += int(ReadEntries(content.text).size());
    }
    QCOMPARE(entries, int(lines.size()) + 600);
    // Almost full: the next link would not have fitted.
    QVERIFY(QFileInfo(f.data(QStringLiteral("NEWS-2.URL"))).size() > MaxTextFileLength - 80);
}

// The current file's text in memory follows the file, or the next write from memory
// would drop the imported links.
void TestBookmarks::importReloadsCurrentFile()
{
    SubjectFixture f;
    f.state.dateTimeOption = 2;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n\r\n") });
    // NEWS becomes the current file and its text is loaded into memory before the import.
    f.state.currentFileName = SubjectFilePath(f.state, QStringLiteral("NEWS"));
    LoadCurrentFile(f.state, f.ui);
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    // The folder is named in small letters, and still the links go to NEWS.
    f.write(file, Bookmarks(Folder("news", Link("https://b.example/", "B"))));
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    // The text in memory now holds both entries: the file as written, without its closing empty
    // line.
    QCOMPARE(f.state.currentFileText,
        QStringLiteral("https://a.example/,A\r\nhttps://b.example/,B\r\n"));
}

// Another program wrote the file while the summary was shown: its content stays.
void TestBookmarks::importLeavesFilesChangedMeanwhile()
{
    SubjectFixture f;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n") });
    const BookmarkFileContent content
        = ReadBookmarks(Bookmarks(Folder("News", Link("https://b.example/", "B"))
            + Folder("Art", Link("https://c.example/", "C"))));
    // Planning and writing are called separately, so the test can change NEWS.URL between them, as
    // another program could while the summary waits for an answer.
    const ImportPlan plan = PlanImport(f.state, content, QStringLiteral("b"), LocaleDateFormats());
    // Two files are planned: NEWS gets B and ART is new.
    QCOMPARE(plan.files.size(), 2);
    f.write(f.data(QStringLiteral("NEWS.URL")), "https://z.example/,Written meanwhile\r\n");
    QVERIFY(WriteImportPlan(f.state, f.ui, plan));
    QCOMPARE(f.read(f.data(QStringLiteral("NEWS.URL"))),
        QByteArray("https://z.example/,Written meanwhile\r\n"));
    // The change to NEWS does not stop ART from being written.
    QCOMPARE(f.read(f.data(QStringLiteral("ART.URL"))), QByteArray("https://c.example/,C\r\n\r\n"));
    QCOMPARE(f.ui.messageTexts(),
        QStringList{
            QStringLiteral("These subject files changed on disk during the import and were left as "
                           "they are: NEWS.") });
}

// A subject file copied in as news.url is the subject NEWS: it receives the links, and
// no second file NEWS.URL appears beside it.
void TestBookmarks::importAddsToAFileStoredInLowerCase()
{
    SubjectFixture f;
    f.state.dateTimeOption = 2;
    // The subject file is laid under a small-letter name.
    f.lay({ QStringLiteral("news.url=https://a.example/,A\r\n") });
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    f.write(file,
        Bookmarks(
            Folder("News", Link("https://a.example/", "A") + Link("https://b.example/", "B"))));
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QVERIFY(f.ui.messages.at(0).text.startsWith(
        QStringLiteral("1 link in 1 subject file, 1 already filed.")));
    // Only news.url exists afterwards: the import found it despite the case and wrote no NEWS.URL
    // beside it.
    QCOMPARE(
        SubjectFixture::entries(f.state.dataDirectory), QStringList{ QStringLiteral("news.url") });
    QCOMPARE(f.read(f.data(QStringLiteral("news.url"))),
        QByteArray("https://a.example/,A\r\nhttps://b.example/,B\r\n\r\n"));
}

// Links in no folder take the name the browser gave them, when the file says it.
void TestBookmarks::importLooseLinksNamedByTheFile()
{
    SubjectFixture f;
    // The file's name would give BOOKMARKS_12_14_26, but the heading "Bookmarks Menu" names the
    // subject; in importPlacesLinks the heading is a plain "Bookmarks" and the file's name is used
    // instead.
    const QString file = f.tmp.path() + QStringLiteral("/bookmarks_12_14_26.html");
    f.write(file,
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks "
        "Menu</H1>\n<DL><p>\n"
            + Link("https://loose.example/", "Loose") + "</DL><p>\n");
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QVERIFY(f.ui.messages.at(0).text.contains(QStringLiteral("Into BOOKMARKS MENU (new).")));
    QCOMPARE(SubjectFixture::entries(f.state.dataDirectory),
        QStringList{ QStringLiteral("BOOKMARKS MENU.URL") });
}

// A folder name longer than a file name may be is cut by bytes, not characters, and the
// folders around it are imported all the same.
void TestBookmarks::importLongFolderNames()
{
    SubjectFixture f;
    // 120 characters of three bytes each make 360 bytes, more than fit; the cut keeps 83
    // characters, 249 bytes.
    const QByteArray cjk = QString(120, QChar(0x65E5)).toUtf8();
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    f.write(file,
        Bookmarks(Folder("A", Link("https://a.example/", "A"))
            + Folder(cjk, Link("https://c.example/", "C"))
            + Folder("B", Link("https://b.example/", "B"))));
    f.ui.openAnswers.enqueue(file);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QCOMPARE(f.ui.messages.size(), 1);
    const QString cut = QString(83, QChar(0x65E5)) + QStringLiteral(".URL");
    // A and B on either side of the long name are filed as well, each in its own file.
    QCOMPARE(SubjectFixture::entries(f.state.dataDirectory),
        (QStringList{ QStringLiteral("A.URL"), QStringLiteral("B.URL"), cut }));
    QCOMPARE(f.read(f.data(cut)), QByteArray("https://c.example/,C\r\n\r\n"));
}

// A subject file that cannot be written is named; the others are written.
void TestBookmarks::importWriteFailureSparesTheOthers()
{
    SubjectFixture f;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n") });
    // Read-only counts for root too.
    QVERIFY(QFile::setPermissions(f.data(QStringLiteral("NEWS.URL")), QFileDevice::ReadOwner));
    const BookmarkFileContent content
        = ReadBookmarks(Bookmarks(Folder("News", Link("https://b.example/", "B"))
            + Folder("Art", Link("https://c.example/", "C"))));
    const ImportPlan plan = PlanImport(f.state, content, QStringLiteral("b"), LocaleDateFormats());
    // Returns false because one file failed, yet ART is still written.
    QVERIFY(!WriteImportPlan(f.state, f.ui, plan));
    QCOMPARE(f.read(f.data(QStringLiteral("NEWS.URL"))), QByteArray("https://a.example/,A\r\n"));
    QCOMPARE(f.read(f.data(QStringLiteral("ART.URL"))), QByteArray("https://c.example/,C\r\n\r\n"));
    QCOMPARE(f.ui.messageTexts(),
        QStringList{ QStringLiteral("These subject files could not be written; they are as they "
                                    "were:\r\nNEWS (Error: 70. Permission denied)") });
    // A write failure is reported as critical.
    QCOMPARE(f.ui.lastMessage().icon, Icon::Critical);
}

// Hundreds of renamed folders and files make a summary of a few lines that still says
// how many there are.
void TestBookmarks::importSummaryIsCut()
{
    SubjectFixture f;
    QByteArray folders;
    // Each name has a colon, so it is renamed, and 300 x's, so it is cut; the number keeps the 300
    // names apart.
    for (int i = 0; i < 300; ++i)
        folders += Folder("Folder " + QByteArray::number(i) + ": " + QByteArray(300, 'x'),
            Link("https://a.example/" + QByteArray::number(i), "A"));
    const ImportPlan plan = PlanImport(
        f.state, ReadBookmarks(Bookmarks(folders)), QStringLiteral("b"), LocaleDateFormats());
    // All 300 folders are listed as renamed, though the summary shows only a few of them.
    QCOMPARE(plan.renamed.size(), 300);
    const QStringList lines = ImportSummary(plan).split(CrLf);
    // The summary stays within 8 lines of at most 240 characters each.
    QVERIFY2(lines.size() <= 8, qPrintable(lines.join(QLatin1Char('\n'))));
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 240, qPrintable(line));
    QCOMPARE(lines.at(0), QStringLiteral("300 links in 300 subject files, 0 already filed."));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("Into FOLDER 0_ XXX")));
    // The line names two files and then " and 298 more.", 2 + 298 = 300.
    QVERIFY(lines.at(1).endsWith(QStringLiteral(" and 298 more.")));
    // Four renames are shown before this line, 4 + 296 = 300.
    QCOMPARE(lines.last(), QStringLiteral("… and 296 more folder names made file names."));
}

void TestBookmarks::badInput_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file; "<unreadable>": mode 000
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a bookmarks file")
        << QByteArray("https://a.example/,A\r\n") << int(Icon::Exclamation)
        << "The file \"%1\" is not a bookmarks file.\r\n\r\nNothing was imported.";
    QTest::newRow("missing")
        << QByteArray("<missing>") << int(Icon::Critical)
        << "The file \"%1\" could not be read: File not found.\r\n\r\nNothing was imported.";
    QTest::newRow("unreadable")
        << QByteArray("<unreadable>") << int(Icon::Critical)
        << "The file \"%1\" could not be read: Permission denied.\r\n\r\nNothing was imported.";
    QTest::newRow("a folder") << QByteArray("<folder>") << int(Icon::Critical)
                              << "The file \"%1\" could not be read: Path/File access "
                                 "error.\r\n\r\nNothing was imported.";
    const QByteArray whole = Bookmarks(
        Folder("News", Link("https://b.example/", "B") + Link("https://cut.example/", "C")));
    // The cut falls inside the second link, so one link is read and the question offers to import
    // it.
    QTest::newRow("truncated, declined")
        << whole.left(whole.indexOf("cut.example")) << int(Icon::Question)
        << "The bookmarks file \"%1\" ends early: it seems to have been cut off.\r\n\r\n1 link "
           "could be read. Go on with these?";
    // The cut falls before the first link, so with nothing read there is no question, only a
    // warning.
    QTest::newRow("truncated, nothing read")
        << whole.left(whole.indexOf("b.example")) << int(Icon::Exclamation)
        << "The bookmarks file \"%1\" ends early: it seems to have been cut off.\r\n\r\nNothing "
           "was imported.";
}

void TestBookmarks::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(int, icon);
    QFETCH(QString, message);
    SubjectFixture f;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n") });
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    if (content == "<unreadable>") {
        // Mode 000 does not keep root from reading, so the row would not fail as expected.
        if (SubjectFixture::isRoot())
            QSKIP("root reads any file");
        f.write(file, Bookmarks(Link("https://b.example/", "B")));
        // Empty permissions leave mode 000.
        QFile::setPermissions(file, QFileDevice::Permissions());
    } else if (content == "<folder>") {
        // A directory stands at the path the open dialog returns.
        QDir().mkpath(file);
    } else if (content != "<missing>") {
        f.write(file, content);
    }
    const QStringList before = f.everything();
    f.ui.openAnswers.enqueue(file);
    QVERIFY(!ImportBookmarks(f.state, f.ui)); // the question, if any, is declined
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(int(f.ui.messages.at(0).icon), icon);
    QCOMPARE(f.ui.messages.at(0).text, message.arg(file));
    // Whatever the failure, the fixture's files are as before.
    QCOMPARE(f.everything(), before);
}

void TestBookmarks::truncatedAccepted()
{
    SubjectFixture f;
    f.state.dateTimeOption = 2;
    const QByteArray whole = Bookmarks(
        Folder("News", Link("https://a.example/", "A") + Link("https://b.example/long", "B")));
    const QString file = f.tmp.path() + QStringLiteral("/b.html");
    // The cut falls inside the second URL, so only the link to a.example is read.
    f.write(file, whole.left(whole.indexOf("long")));
    f.ui.openAnswers.enqueue(file);
    // Yes goes on with the cut file and Ok accepts the summary: two messages in all.
    f.ui.answers.enqueue(Answer::Yes);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QCOMPARE(f.ui.messages.size(), 2);
    QCOMPARE(
        f.read(f.data(QStringLiteral("NEWS.URL"))), QByteArray("https://a.example/,A\r\n\r\n"));
}

void TestBookmarks::exportQuestions()
{
    SubjectFixture f;
    // Nothing to export: said, no dialog.
    ExportBookmarks(f.state, f.ui);
    QCOMPARE(f.ui.messageTexts(),
        QStringList{ QStringLiteral("There are no subject files to export.") });
    QCOMPARE(f.ui.saveRequests.size(), 0);

    // A file larger than a capture may load is exported whole.
    QStringList lines;
    // Each line takes about 30 bytes, so 1000 of them exceed MaxTextFileLength, as the check below
    // confirms.
    for (int i = 0; i < 1000; ++i)
        lines.append(QStringLiteral("https://a.example/%1,Entry %1").arg(i));
    f.write(f.data(QStringLiteral("BIG.URL")), CapturedFile(lines));
    QVERIFY(QFileInfo(f.data(QStringLiteral("BIG.URL"))).size() > MaxTextFileLength);

    const QString existing = f.tmp.path() + QStringLiteral("/keep.html");
    f.write(existing, "old");
    f.ui.messages.clear();
    f.ui.saveAnswers.enqueue(existing);
    // No to the replace question leaves the old file as it was.
    f.ui.answers.enqueue(Answer::No);
    ExportBookmarks(f.state, f.ui);
    // The filter is a description and a pattern separated by '|'.
    QCOMPARE(f.ui.saveRequests.last().filter, QStringLiteral("Bookmark file (*.html)|*.html"));
    QCOMPARE(f.ui.messages.size(), 1);
    QCOMPARE(f.ui.messages.at(0).text,
        QStringLiteral("The file \"%1\" already exists.\r\n\r\nReplace it?").arg(existing));
    // No is the default answer, so accepting the dialog as it stands keeps the old file.
    QCOMPARE(f.ui.messages.at(0).defaultAnswer, Answer::No);
    QCOMPARE(f.read(existing), QByteArray("old"));

    f.ui.saveAnswers.enqueue(existing);
    f.ui.answers.enqueue(Answer::Yes);
    ExportBookmarks(f.state, f.ui);
    // Yes replaces the file, and all 1000 entries are in it.
    QCOMPARE(ReadBookmarks(f.read(existing)).linkCount(), 1000);

    // A name typed without an extension gets ".html".
    f.ui.saveAnswers.enqueue(f.tmp.path() + QStringLiteral("/plain"));
    // plain.html does not exist yet, so no replace question is asked and none is queued.
    ExportBookmarks(f.state, f.ui);
    QCOMPARE(ReadBookmarks(f.read(f.tmp.path() + QStringLiteral("/plain.html"))).linkCount(), 1000);
}

void TestBookmarks::exportSelected()
{
    SubjectFixture f;
    f.lay({ QStringLiteral("NEWS.URL=https://a.example/,A\r\n"),
        QStringLiteral("sport.url=https://b.example/,B\r\n") });
    const QString file = f.tmp.path() + QStringLiteral("/one.html");
    f.ui.saveAnswers.enqueue(file);
    // The selected name "sport" finds sport.url; the suggested file name and the folder keep its
    // small letters.
    ExportBookmarks(f.state, f.ui, QStringLiteral("sport"));
    QCOMPARE(f.ui.saveRequests.last().fileName, QStringLiteral("sport.html"));
    const BookmarkFileContent content = ReadBookmarks(f.read(file));
    QCOMPARE(content.folders.size(), 1);
    QCOMPARE(content.folders.at(0).name, QStringLiteral("sport"));
    QCOMPARE(content.folders.at(0).links.at(0).url, QStringLiteral("https://b.example/"));
}

// Files written by other programs: LF line ends, a byte-order mark. Export reads them as
// every reader does: each line a link, nothing of the mark in the first one.
void TestBookmarks::exportReadsEveryLineEnd_data()
{
    // The checks below expect each row's file to hold the entries a,Alpha and b,Beta.
    AddForeignSubjectFileRows();
}

void TestBookmarks::exportReadsEveryLineEnd()
{
    QFETCH(QByteArray, file);
    SubjectFixture f;
    f.write(f.data(QStringLiteral("NEWS.URL")), file);
    const QString out = f.tmp.path() + QStringLiteral("/out.html");
    f.ui.saveAnswers.enqueue(out);
    ExportBookmarks(f.state, f.ui);
    QCOMPARE(f.ui.messageTexts(),
        QStringList{ QStringLiteral("2 links in 1 subject file written to \"%1\".").arg(out) });
    // The output is read back from its path, where the other tests read bytes.
    const BookmarkFileContent content = ReadBookmarkFile(out);
    QCOMPARE(content.folders.size(), 1);
    const QList<Bookmark> &links = content.folders.at(0).links;
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.at(0).url, QStringLiteral("a"));
    QCOMPARE(links.at(0).title, QStringLiteral("Alpha"));
    QCOMPARE(links.at(1).url, QStringLiteral("b"));
    QCOMPARE(links.at(1).title, QStringLiteral("Beta"));
}

// Importing into such a file files only what it does not hold, and rewrites it with
// its old entries each on a line of its own.
void TestBookmarks::importIntoEveryLineEnd_data()
{
    // The same foreign files, now as the target of an import.
    exportReadsEveryLineEnd_data();
}

void TestBookmarks::importIntoEveryLineEnd()
{
    QFETCH(QByteArray, file);
    SubjectFixture f;
    f.state.dateTimeOption = 2;
    f.write(f.data(QStringLiteral("NEWS.URL")), file);
    const QString bookmarks = f.tmp.path() + QStringLiteral("/b.html");
    // Beta is filed already and Gamma is new, hence 1 new link and 1 already filed.
    f.write(bookmarks, Bookmarks(Folder("NEWS", Link("b", "Beta") + Link("c", "Gamma"))));
    f.ui.openAnswers.enqueue(bookmarks);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    QVERIFY2(f.ui.messages.at(0).text.startsWith(
                 QStringLiteral("1 link in 1 subject file, 1 already filed.")),
        qPrintable(f.ui.messages.at(0).text));
    // The file is rewritten with CRLF after every entry and a closing empty line, whatever line
    // ends it had.
    QCOMPARE(f.read(f.data(QStringLiteral("NEWS.URL"))),
        QByteArray("a,Alpha\r\nb,Beta\r\nc,Gamma\r\n\r\n"));
}

// A comma inside a URL is filed as %2C, so that the entry reads back as the same address;
// imported again, it is found filed already.
void TestBookmarks::importEscapesCommaInUrl()
{
    SubjectFixture f;
    f.state.dateTimeOption = 2;
    const QString bookmarks = f.tmp.path() + QStringLiteral("/b.html");
    f.write(bookmarks,
        Bookmarks(
            Folder("Maps", Link("https://www.google.com/maps/@52.5200,13.4050,14z", "Berlin"))));
    f.ui.openAnswers.enqueue(bookmarks);
    f.ui.answers.enqueue(Answer::Ok);
    QVERIFY(ImportBookmarks(f.state, f.ui));
    // A comma separates the URL from the title in an entry line, so each comma in the URL is
    // stored as %2C.
    QCOMPARE(f.read(f.data(QStringLiteral("MAPS.URL"))),
        QByteArray("https://www.google.com/maps/@52.5200%2C13.4050%2C14z,Berlin\r\n\r\n"));
    f.ui.openAnswers.enqueue(bookmarks);
    // The second import matches the stored %2C form to the comma in the bookmarks file and writes
    // nothing.
    QVERIFY(!ImportBookmarks(f.state, f.ui));
    QCOMPARE(f.ui.lastMessage().text,
        QStringLiteral("No new links.\r\n\r\n0 links in 0 subject files, 1 already filed."));
}

// No widgets are made in these tests, so a GUI-less test application is enough.
QTEST_GUILESS_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
