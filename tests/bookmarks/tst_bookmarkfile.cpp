// The bookmarks file format: reading the shapes browsers write (and the broken ones
// people have), in one piece and in many, writing one, and a deterministic run of
// mutated files under the sanitizers.

#include "bookmarks/bookmarkfile.h"
#include "browserurl.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "folder: url|title|date ; ..." per folder, folders joined by " // "; the links in no
// folder under "*".
QString Describe(const BookmarkFileContent &content)
{
    // Folders are listed in their order, so one string comparison checks order, grouping, titles
    // and dates together. A folder marked outside prints as "*" whatever its name, and an empty
    // folder still prints "name: " with nothing after it.
    QStringList folders;
    for (const BookmarkFolder &folder : content.folders) {
        QStringList links;
        for (const Bookmark &link : folder.links)
            links.append(link.url + QLatin1Char('|') + link.title + QLatin1Char('|')
                + QString::number(link.addDate));
        folders.append((folder.outside ? QStringLiteral("*") : folder.name) + QStringLiteral(": ")
            + links.join(QStringLiteral(" ; ")));
    }
    return folders.join(QStringLiteral(" // "));
}

// FIXTURES holds the fixtures' folder. A file that cannot be opened gives an empty array, which
// readShapes rejects through its isEmpty check and truncated through its at > 0 check.
QByteArray Fixture(const char *name)
{
    QFile file(QStringLiteral(FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The format's header declaring UTF-8, shared by most rows; rows that need another charset build
// their own.
const QByteArray Head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n";

} // namespace

// Each _data slot adds named rows, and its test slot runs once per row, reading the row's columns
// with QFETCH.
class TestBookmarkFile : public QObject {
    Q_OBJECT

private slots:
    void readShapes_data();
    void readShapes();
    void encodings_data();
    void encodings();
    void rootName_data();
    void rootName();
    void readInPieces_data();
    void readInPieces();
    void notBookmarkFiles_data();
    void notBookmarkFiles();
    void truncated_data();
    void truncated();
    void writeThenRead();
    void escape();
    void mutations();
};

// Each row gives the input, the expected Describe string, and how many links the reader counted as
// unsafe and left out.
void TestBookmarkFile::readShapes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("unsafe");

    // Hand-written to the shape Firefox exports (no Firefox here): header with a CSP meta,
    // links in no folder, ICON data, SHORTCUTURL/TAGS, DD descriptions, <HR>, nesting,
    // attributes over several lines, an empty folder, a root without <p> after </DL>.
    QTest::newRow("firefox shape")
        << Fixture("firefox-shape.html")
        << QStringLiteral(
               "*: https://support.mozilla.org/products/firefox|Get Help|1700000000"
               " // Bookmarks Toolbar: "
               "https://en.wikipedia.org/wiki/Caf%C3%A9?a=1&b=2|Café & crème 😀 <b>|1700000004"
               " ; https://after-nested.example/|After the nested folder|0"
               " ; place:sort=8&maxResults=10|Most Visited|1700000010"
               " // Nested folder: https://nested.example/|Inside nested|1700000008"
               " // Other Bookmarks: https://other.example/|Attributes on several lines|1700000013")
        << 1;
    // Exported by this machine's Chromium from its bookmark manager (see the note in
    // the fixture's folder).
    QTest::newRow("chromium export")
        << Fixture("chromium-export.html")
        << QStringLiteral(
               "Tech: https://a.example/?x=1&y=2|Tips & tricks for <video> tags|1700000000"
               " ; https://after.example/|After the sub-folder|1700000200"
               " // Rust & C++: https://doc.rust-lang.org/book/|The \"Book\" 日本|1700000100"
               " // Bookmarks bar: https://loose.example/|Loose on the bar|1700000300")
        << 0;

    // Tags left open: each </DL> still closes its folder even though <H3> and <A> never close, so
    // C lands back outside any folder.
    QTest::newRow("no closing tags")
        << Head
            + "<DL><p>\n<DT><H3>Folder\n<DL><p>\n<DT><A HREF=\"https://a.example/\">A\n"
              "<DT><A HREF=\"https://b.example/\">B\n</DL><p>\n<DT><A "
              "HREF=\"https://c.example/\">C\n</DL>"
        << QStringLiteral("Folder: https://a.example/|A|0 ; https://b.example/|B|0"
                          " // *: https://c.example/|C|0")
        << 0;
    // Lower-case tags and single-quoted, unquoted and double-quoted attributes; a double quote
    // inside single quotes stays part of the address.
    QTest::newRow("lower case, quotes of all kinds")
        << Head
            + "<dl><p><dt><h3>f</h3><dl><p><dt><a href='https://a.example/?q=\"x\"' "
              "add_date=1700000000>single</a>"
              "<dt><a href=https://b.example/ add_date=\"1700000001\">unquoted</a></dl></dl>"
        << QStringLiteral("f: https://a.example/?q=\"x\"|single|1700000000 ; "
                          "https://b.example/|unquoted|1700000001")
        << 0;
    // Named, decimal and hex references are decoded in the folder name, the address and the title.
    // &nbsp; becomes U+00A0, not a plain space, and an unknown name such as &unknown; stays as
    // written.
    QTest::newRow("entities and references")
        << Head
            + "<DL><p><DT><H3>R&amp;D &lt;1&gt;</H3><DL><p>"
              "<DT><A HREF=\"https://a.example/?a=1&amp;b=2&#38;c=3\">&quot;Q&quot; &#x41;&#66; "
              "&nbsp;x&hellip; &unknown;</A>"
              "</DL><p></DL><p>"
        << QStringLiteral(
               "R&D <1>: https://a.example/?a=1&b=2&c=3|\"Q\" AB \u00a0x\u2026 &unknown;|0")
        << 0;
    // A tab inside the address is removed, not replaced, so pa<TAB>th reads path, and the blanks
    // and line ends around the address go. In the title no line break or tab survives, blanks
    // typed twice stay twice, and only the ends are trimmed.
    QTest::newRow("line breaks and tabs")
        << Head
            + "<DL><p><DT><A HREF=\"\n  https://a.example/pa\tth\r\n\">  line\nbreak\t tab  and  "
              "blanks </A></DL><p>"
        << QStringLiteral("*: https://a.example/path|line break tab  and  blanks|0") << 0;
    // JavaScript in mixed case, a scheme split by a tab after a leading blank, and a data: address
    // are each counted, giving 3; only the https link stays.
    QTest::newRow("unsafe links are counted and left out")
        << Head
            + "<DL><p><DT><A HREF=\"JavaScript:alert(1)\">j</A><DT><A HREF=\" "
              "java\tscript:x\">j2</A>"
              "<DT><A HREF=\"data:text/html,<b>x</b>\">d</A><DT><A "
              "HREF=\"https://ok.example/\">ok</A></DL><p>"
        << QStringLiteral("*: https://ok.example/|ok|0") << 3;
    // References that decode to a colon, a tab, a line break or a letter of the scheme are decoded
    // before the scheme is judged; &#58 without its semicolon counts as well. Six links are
    // refused, and the kept link shows &colon; still written out.
    QTest::newRow("unsafe links spelt with references a browser decodes")
        << Head
            + "<DL><p><DT><A HREF=\"javascript&colon;alert(1)\">1</A>"
              "<DT><A HREF=\"java&Tab;script:alert(2)\">2</A>"
              "<DT><A HREF=\"java&NewLine;script:alert(3)\">3</A>"
              "<DT><A HREF=\"&Tab;javascript:alert(4)\">4</A>"
              "<DT><A HREF=\"&#x6A;avascript&#58alert(5)\">5</A>"
              "<DT><A HREF=\"VBScript:x\">6</A>"
              "<DT><A HREF=\"https://ok.example/a&colon;b\">ok</A></DL><p>"
        << QStringLiteral("*: https://ok.example/a&colon;b|ok|0") << 6;
    // However many characters a browser ignores before it, the scheme after them counts.
    QTest::newRow("unsafe links after many ignored characters")
        << Head + "<DL><p><DT><A HREF=\"" + QByteArray("&Tab;").repeated(70)
            + "javascript:alert(1)\">1</A><DT><A HREF=\"" + QByteArray("&NewLine;").repeated(70)
            + "javascript:alert(2)\">2</A><DT><A HREF=\"" + QByteArray("&amp;Tab;").repeated(70)
            + "javascript:alert(3)\">3</A><DT><A HREF=\"" + QByteArray(70, 'a')
            + ":alert(4)\">4</A><DT><A HREF=\"https://ok.example/\">ok</A></DL><p>"
        << QStringLiteral("*: https://ok.example/|ok|0") << 4;
    // An <A> without HREF, with an empty HREF, or with only NAME gives no link and is not counted
    // as unsafe. No folder is made either, so Describe gives an empty string.
    QTest::newRow("links without an address are no links") << Head
            + "<DL><p><DT><A>none</A><DT><A HREF=\"\">empty</A><DT><A NAME=\"x\">anchor</A></DL><p>"
                                                           << QString() << 0;
    // A date that is not digits, a negative one and a sixteen-digit one all read as 0, and the
    // link is kept.
    QTest::newRow("dates that are no dates")
        << Head
            + "<DL><p><DT><A HREF=\"https://a/\" ADD_DATE=\"abc\">a</A><DT><A HREF=\"https://b/\" "
              "ADD_DATE=\"-5\">b</A>"
              "<DT><A HREF=\"https://c/\" ADD_DATE=\"1700000000000000\">c</A></DL><p>"
        << QStringLiteral("*: https://a/|a|0 ; https://b/|b|0 ; https://c/|c|0") << 0;
    // A <DL> straight inside a folder's list, with no <H3> of its own, adds its links to that
    // folder in order.
    QTest::newRow("a list without a name belongs to its folder")
        << Head
            + "<DL><p><DT><H3>F</H3><DL><p><DT><A HREF=\"https://a/\">a</A><DL><p><DT><A "
              "HREF=\"https://b/\">b</A></DL><p>"
              "<DT><A HREF=\"https://c/\">c</A></DL><p></DL><p>"
        << QStringLiteral("F: https://a/|a|0 ; https://b/|b|0 ; https://c/|c|0") << 0;
    // Folders are never merged by name.
    QTest::newRow("two folders of one name stay two")
        << Head
            + "<DL><p><DT><H3>F</H3><DL><p><DT><A HREF=\"https://a/\">a</A></DL><p>"
              "<DT><H3>F</H3><DL><p><DT><A HREF=\"https://b/\">b</A></DL><p></DL><p>"
        << QStringLiteral("F: https://a/|a|0 // F: https://b/|b|0") << 0;
    // The declared windows-1252 is followed for the title bytes, giving é and the euro sign.
    QTest::newRow("windows-1252 declared")
        << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
                      "CONTENT=\"text/html; charset=windows-1252\">\n<DL><p><DT><A "
                      "HREF=\"https://a/\">caf\xe9 \x80</A></DL><p>")
        << QStringLiteral("*: https://a/|café €|0") << 0;
    // Tags inside a link's title are dropped and their text kept.
    QTest::newRow("markup in a title is text")
        << Head + "<DL><p><DT><A HREF=\"https://a/\">x<script>alert(1)</script>y</A></DL><p>"
        << QStringLiteral("*: https://a/|xalert(1)y|0") << 0;
}

// Every row must be recognised as a bookmark file and read to its end. The isEmpty check catches a
// fixture that could not be read.
void TestBookmarkFile::readShapes()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QFETCH(int, unsafe);
    QVERIFY(!input.isEmpty());
    const BookmarkFileContent content = ReadBookmarks(input);
    QVERIFY(content.isBookmarkFile);
    QVERIFY(!content.truncated);
    QCOMPARE(Describe(content), expected);
    QCOMPARE(content.unsafeLinks, unsafe);
}

// The file's declared character set is followed; a bad byte in a UTF-8 file is replaced
// alone and said, rather than taken as a sign that the whole file is Windows-1252.
void TestBookmarkFile::encodings_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("replaced");
    const QByteArray utf8
        = "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">";
    const QByteArray latin1 = "<meta charset='ISO-8859-1'>";
    QTest::newRow("UTF-8 declared, one bad byte")
        << utf8 << QByteArray("caf\xc3\xa9 \xff \xe6\x97\xa5") << QStringLiteral("café \uFFFD 日")
        << true;
    // With nothing declared, a file that is mostly valid UTF-8 is still read as UTF-8, and the
    // lone FF becomes U+FFFD.
    QTest::newRow("nothing declared, mostly UTF-8, one bad byte")
        << QByteArray() << QByteArray("caf\xc3\xa9 \xe6\x97\xa5 \xff")
        << QStringLiteral("café 日 \uFFFD") << true;
    // Bytes that are not UTF-8, with nothing declared, are read as Windows-1252, and nothing
    // counts as replaced.
    QTest::newRow("nothing declared, single bytes")
        << QByteArray() << QByteArray("caf\xe9 \x80") << QStringLiteral("café €") << false;
    // ISO-8859-1 is read as Windows-1252: the UTF-8 pair C3 A9 shows as two characters, and 80 as
    // the euro sign.
    QTest::newRow("Latin-1 declared, read as a browser does")
        << latin1 << QByteArray("caf\xc3\xa9 \x80") << QStringLiteral("cafÃ© €") << false;
    QTest::newRow("UTF-8 declared and valid")
        << utf8 << QByteArray("caf\xc3\xa9") << QStringLiteral("café") << false;
}

// The title appears in the folder name and in 1000 links, and the 1000th link checks that the
// encoding chosen near the top still holds at the end. The reader from memory and
// ReadBookmarkFile, which reads from disk, must agree on the folder, the last title and the
// replaced flag.
void TestBookmarkFile::encodings()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, title);
    QFETCH(QString, expected);
    QFETCH(bool, replaced);
    QByteArray input = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + head + "\n<DL><p>\n<DT><H3>F"
        + title + "</H3>\n<DL><p>\n";
    for (int i = 0; i < 1000; ++i)
        input += "<DT><A HREF=\"https://a.example/" + QByteArray::number(i) + "\">" + title
            + "</A>\n";
    input += "</DL><p>\n</DL><p>\n";
    // QTemporaryDir removes the folder and its file when the test returns.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("b.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(input);
    file.close();
    for (const BookmarkFileContent &content : { ReadBookmarks(input), ReadBookmarkFile(path) }) {
        QCOMPARE(content.folders.size(), 1);
        QCOMPARE(content.folders.at(0).name, QStringLiteral("F") + expected);
        QCOMPARE(content.folders.at(0).links.size(), 1000);
        QCOMPARE(content.folders.at(0).links.at(999).title, expected);
        QCOMPARE(content.replacedBytes, replaced);
    }
}

// What the file's heading calls the links in no folder, when it names them.
void TestBookmarkFile::rootName_data()
{
    // An <H1> before the first list names the root. The format's own "Bookmarks" heading gives no
    // name, and an <H1> inside the list is not taken.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("rootName");
    QTest::newRow("the format's own heading") << Head + "<DL><p></DL><p>" << QString();
    QTest::newRow("firefox shape")
        << Fixture("firefox-shape.html") << QStringLiteral("Bookmarks Menu");
    QTest::newRow("a heading inside the list is no root")
        << QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p><H1>Inner</H1></DL><p>")
        << QString();
}

void TestBookmarkFile::rootName()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, rootName);
    QCOMPARE(ReadBookmarks(input).rootName, rootName);
}

// Piece boundaries anywhere (inside a tag, an entity, a UTF-8 sequence) change nothing.
void TestBookmarkFile::readInPieces_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("pieceSize");
    const QByteArray firefox = Fixture("firefox-shape.html");
    // Pieces of 1 and 3 bytes split tags, references and UTF-8 sequences; 4095 and 4097 put a
    // boundary just before and just after 4096.
    for (int size : { 1, 3, 4095, 4097 })
        QTest::addRow("firefox shape, pieces of %d", size) << firefox << size;
    QTest::addRow("chromium export, pieces of 5") << Fixture("chromium-export.html") << 5;
}

// The reader here is built without an encoding and fed piece by piece, and it must describe
// exactly like a whole read. The link count must be above zero so that two empty results prove
// nothing.
void TestBookmarkFile::readInPieces()
{
    QFETCH(QByteArray, input);
    QFETCH(int, pieceSize);
    BookmarkReader reader;
    for (qsizetype at = 0; at < input.size(); at += pieceSize)
        reader.add(input.mid(at, pieceSize));
    const BookmarkFileContent pieces = reader.finish();
    const BookmarkFileContent whole = ReadBookmarks(input);
    QCOMPARE(Describe(pieces), Describe(whole));
    QCOMPARE(pieces.truncated, whole.truncated);
    QVERIFY(whole.linkCount() > 0);
}

void TestBookmarkFile::notBookmarkFiles_data()
{
    // None of these is a bookmark file: empty input, comma-separated text, an ordinary page with
    // links, and generated bytes.
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray(
        "https://a.example/,A link\r\nhttps://b.example/,B\r\n");
    QTest::newRow("a web page with links")
        << QByteArray("<html><body><p><a href=\"https://a/\">a</a> <a "
                      "href=\"https://b/\">b</a></p></body></html>");
    QByteArray binary;
    // The formula gives a spread of byte values that is the same on every run.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919) % 256));
    QTest::newRow("binary") << binary;
}

void TestBookmarkFile::notBookmarkFiles()
{
    QFETCH(QByteArray, input);
    QVERIFY(!ReadBookmarks(input).isBookmarkFile);
}

// Cut at these points the file is known to be cut; the links read before the cut stay,
// and a link cut inside its address is never taken.
void TestBookmarkFile::truncated_data()
{
    QTest::addColumn<QByteArray>("cutBefore");
    QTest::addColumn<QString>("expected");
    // Cut inside the nested link's address: that link is dropped, and the nested folder, left with
    // no links, is not shown.
    QTest::newRow("inside an address")
        << QByteArray("nested.example")
        << QStringLiteral(
               "*: https://support.mozilla.org/products/firefox|Get Help|1700000000"
               " // Bookmarks Toolbar: "
               "https://en.wikipedia.org/wiki/Caf%C3%A9?a=1&b=2|Café & crème 😀 <b>|1700000004");
    // Cut inside a title: the link is kept with the title read so far, "Inside".
    QTest::newRow("inside a title")
        << QByteArray("nested</A>")
        << QStringLiteral(
               "*: https://support.mozilla.org/products/firefox|Get Help|1700000000"
               " // Bookmarks Toolbar: "
               "https://en.wikipedia.org/wiki/Caf%C3%A9?a=1&b=2|Café & crème 😀 <b>|1700000004"
               " // Nested folder: https://nested.example/|Inside|1700000008");
    // Cut after the nested list has closed: the nested folder is complete, and the link being read
    // after it is dropped.
    QTest::newRow("after an inner list")
        << QByteArray("\n        <DT><A HREF=\"https://after-nested")
        << QStringLiteral(
               "*: https://support.mozilla.org/products/firefox|Get Help|1700000000"
               " // Bookmarks Toolbar: "
               "https://en.wikipedia.org/wiki/Caf%C3%A9?a=1&b=2|Café & crème 😀 <b>|1700000004"
               " // Nested folder: https://nested.example/|Inside nested|1700000008");
    // The cut falls before any link is complete, so nothing is read.
    QTest::newRow("inside the icon data") << QByteArray("AAECAwQF") << QString();
    // Cut inside a folder's opening tag: that folder and everything after it are left out.
    QTest::newRow("inside a folder's tag")
        << QByteArray("LAST_MODIFIED=\"1700000007\"")
        << QStringLiteral(
               "*: https://support.mozilla.org/products/firefox|Get Help|1700000000"
               " // Bookmarks Toolbar: "
               "https://en.wikipedia.org/wiki/Caf%C3%A9?a=1&b=2|Café & crème 😀 <b>|1700000004");
}

// The fixture is cut just before the first occurrence of the marker. The at > 0 check also fails
// when the fixture is missing or the marker is not found.
void TestBookmarkFile::truncated()
{
    QFETCH(QByteArray, cutBefore);
    QFETCH(QString, expected);
    const QByteArray file = Fixture("firefox-shape.html");
    const qsizetype at = file.indexOf(cutBefore);
    QVERIFY(at > 0);
    const BookmarkFileContent content = ReadBookmarks(file.left(at));
    QVERIFY(content.truncated);
    QCOMPARE(Describe(content), expected);
}

// Three folders: one outside any folder, one whose name, address and title need escaping, and an
// empty one. A title already holding &amp; must be written escaped again and come back as typed.
void TestBookmarkFile::writeThenRead()
{
    QList<BookmarkFolder> folders;
    folders.append({ QString(), true,
        { { QStringLiteral("https://loose.example/"), QStringLiteral("Loose"), 0 } } });
    folders.append({ QStringLiteral("R&D <\"lab\">"), false,
        { { QStringLiteral("https://a.example/?a=1&b=\"2\"<3>"),
              QStringLiteral("Tips & tricks for <video> tags"), 1700000000 },
            { QStringLiteral("https://b.example/日本"),
                QStringLiteral("日本 😀 &amp; stays as typed"), 0 } } });
    folders.append({ QStringLiteral("EMPTY"), false, {} });
    const QByteArray file = MakeBookmarkFile(folders);
    // The file starts with the format's doctype line ended by CRLF and declares UTF-8.
    QVERIFY(file.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"));
    QVERIFY(file.contains("charset=UTF-8"));
    QVERIFY(file.contains("<DT><H3>R&amp;D &lt;&quot;lab&quot;&gt;</H3>"));
    QVERIFY(file.contains("<DT><A HREF=\"https://a.example/?a=1&amp;b=&quot;2&quot;&lt;3&gt;\" "
                          "ADD_DATE=\"1700000000\">"
                          "Tips &amp; tricks for &lt;video&gt; tags</A>"));
    QVERIFY(file.contains(QStringLiteral("日本 😀 &amp;amp; stays").toUtf8()));
    const BookmarkFileContent content = ReadBookmarks(file);
    QVERIFY(content.isBookmarkFile);
    QVERIFY(!content.truncated);
    folders.removeLast(); // an empty folder holds no links: nothing to read back
    BookmarkFileContent expected;
    expected.folders = folders;
    // Comparing Describe strings checks the round trip without needing == on the structures.
    QCOMPARE(Describe(content), Describe(expected));
}

void TestBookmarkFile::escape()
{
    // &, <, > and double quotes are escaped, the single quote is left alone, and an existing
    // reference is escaped again.
    QCOMPARE(EscapeHtml(u"a&b<c>d\"e'f"), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e'f"));
    QCOMPARE(EscapeHtml(u"&amp;"), QStringLiteral("&amp;amp;"));
}

// A fixed-seed run of mutated files (bytes flipped, tags inserted, ranges cut, doubled
// or moved), read whole and in pieces. Under the sanitizers any fault ends the test;
// what comes out must be fit to become an entry line.
void TestBookmarkFile::mutations()
{
    // Three seeds: the two fixtures and a small file whose title ends in a hex reference to an
    // emoji.
    const QList<QByteArray> seeds{ Fixture("firefox-shape.html"), Fixture("chromium-export.html"),
        Head
            + "<DL><p><DT><H3>F</H3><DL><p><DT><A HREF=\"https://a/\" ADD_DATE=\"1\">a &amp; "
              "&#x1F600;</A></DL><p></DL><p>" };
    // Inserted at random places: tag fragments, broken references including a code point past
    // U+10FFFF, comment and CDATA openers, half a four-byte UTF-8 sequence, a UTF-16 byte order
    // mark and unsafe schemes.
    const QList<QByteArray> pieces{ "<DL>", "</DL>", "<DT>", "<A HREF=\"", "</A>", "<H3>", "</H3>",
        "<", ">", "\"", "&", "&#", "&#x110000;", "<!--", "-->", "<![CDATA[", "<script>", "\xf0\x9f",
        "\xff\xfe", "\0", "<p>", "javascript:", "<DD>", "<A HREF=data:x>" };
    // A fixed seed makes all 600 rounds the same on every run, so a failure can be repeated.
    QRandomGenerator random(20261213);
    int checked = 0;
    for (int round = 0; round < 600; ++round) {
        QByteArray input = seeds.at(round % seeds.size());
        // One to eight edits per round.
        const int edits = 1 + random.bounded(8);
        for (int e = 0; e < edits && !input.isEmpty(); ++e) {
            // at always lies inside the input, and length is capped at the bytes left after it, so
            // remove and mid stay in range; the loop guard keeps bounded from getting zero.
            const qsizetype at = random.bounded(int(input.size()));
            const qsizetype length = std::min<qsizetype>(random.bounded(64), input.size() - at);
            // Edit kinds: overwrite one byte, insert a piece, remove a range, double a range in
            // place, or cut the file there.
            switch (random.bounded(5)) {
            case 0:
                input[at] = char(random.bounded(256));
                break;
            case 1:
                input.insert(at, pieces.at(random.bounded(int(pieces.size()))));
                break;
            case 2:
                input.remove(at, length);
                break;
            case 3:
                input.insert(at, input.mid(at, length));
                break;
            default:
                input.truncate(at);
                break;
            }
        }
        const BookmarkFileContent whole = ReadBookmarks(input);
        EncodingCheck check;
        check.add(input);
        // The encoding is settled from all the bytes first and then given to the piece reader, so
        // only the piece boundaries differ from the whole read.
        BookmarkReader reader(check.encoding());
        // Piece sizes from 1 to 300 bytes.
        const int pieceSize = 1 + random.bounded(300);
        for (qsizetype at = 0; at < input.size(); at += pieceSize)
            reader.add(input.mid(at, pieceSize));
        const BookmarkFileContent inPieces = reader.finish();
        // Only link counts are compared here, since the inputs are arbitrary.
        QCOMPARE(inPieces.linkCount(), whole.linkCount());
        for (const BookmarkFolder &folder : whole.folders) {
            for (const Bookmark &link : folder.links) {
                QVERIFY(!link.url.isEmpty());
                // Every kept link must have an address, no refused scheme, and no line break in
                // its address or title.
                const QString scheme = BrowserUrl::Scheme(link.url);
                QVERIFY2(scheme != u"javascript" && scheme != u"data" && scheme != u"vbscript",
                    qPrintable(link.url));
                QVERIFY(
                    !link.url.contains(QLatin1Char('\r')) && !link.url.contains(QLatin1Char('\n')));
                QVERIFY(!link.title.contains(QLatin1Char('\r'))
                    && !link.title.contains(QLatin1Char('\n')));
                QVERIFY(!link.url.contains(QLatin1String("vorrelend")));
                ++checked;
            }
        }
    }
    // At least one link must have been checked across all rounds, so the checks above really ran.
    QVERIFY(checked > 0);
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestBookmarkFile)
#include "tst_bookmarkfile.moc"
