/*
 * Tests CreateHtmlPage and AppendHtmlLink, which turn a file of url,text lines into an HTML page
 * of links. Each test writes its subject bytes into a fresh temporary folder and runs the
 * generator on that path with chosen PageOptions. It then compares the whole page, along with the
 * messages and cursor recorded by a ScriptedUserInterface. For random and large inputs, a
 * step-by-step conversion, PlainPage, builds the expected page, so the generator's in-place,
 * piecewise work must agree with it. init gives each test function a new folder and interface, so
 * files and messages do not carry over between tests.
 */
#include "pages/pagegeneration.h"
#include "platform/codec.h"
#include "scripteduserinterface.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Registers PageOptions with the meta-type system so that skeleton_data can use it as a QTest data
// column.
Q_DECLARE_METATYPE(PageOptions)

// The page is checked whole, line by line, from subject files written to disk: the
// generator reads the file itself, so every rule of reading, splitting and markup shows
// in the result.
class TestPageGeneration : public QObject {
    Q_OBJECT

private slots:
    void init();

    void entries_data();
    void entries();
    void skeleton_data();
    void skeleton();
    void noUsableEntry_data();
    void noUsableEntry();
    void blankPathReadsNothing_data();
    void blankPathReadsNothing();
    void unreadableFileReportsThenBuildsSkeleton_data();
    void unreadableFileReportsThenBuildsSkeleton();
    void largeFileHasNoLimit();
    void spacingMarksEveryLink_data();
    void spacingMarksEveryLink();
    void randomFilesMatchPlainConversion();
    void largeFilesMatchPlainConversion_data();
    void largeFilesMatchPlainConversion();
    void appendHtmlLink_data();
    void appendHtmlLink();
    void schemesThatBecomeLinks_data();
    void schemesThatBecomeLinks();

private:
    // Writes content under name inside the test's folder and returns the full path. A failed or
    // short write ends the whole run through qFatal. Opening WriteOnly truncates, so a later call
    // with the same name replaces the earlier file.
    QString writeFile(const QByteArray &content, const QString &name = QStringLiteral("LINKS.URL"));

    // Replaced by init before each test function; dropping the old pointer removes the old folder
    // and its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Collects each message the generator shows and the cursor it leaves; tests read messages,
    // lastMessage, messageTexts and currentCursor from it.
    ScriptedUserInterface m_ui;
};

namespace {

// Joins the expected page lines with CR LF and ends the last one too, which is how every generated
// page is laid out. For example, {"<HTML>", "</HTML>"} gives "<HTML>\r\n</HTML>\r\n".
QString Lines(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Fills every PageOptions field in one call; the last two flags are the rules after the heading
// and after the subheading.
PageOptions Options(const QString &title, const QString &heading, const QString &subheading,
    ListStyle style, bool doubleSpace, bool line1, bool line2)
{
    PageOptions options;
    options.title = title;
    options.heading = heading;
    options.subheading = subheading;
    options.listStyle = style;
    options.doubleSpace = doubleSpace;
    options.lineAfterHeading = line1;
    options.lineAfterSubheading = line2;
    return options;
}

// No title or headings, unnumbered, single spacing and no rules, so the page is only the HTML and
// BODY tags around the list.
PageOptions BareOptions()
{
    return Options({}, {}, {}, ListStyle::Unnumbered, false, false, false);
}

// The whole conversion written plainly, one string per step, for comparison with the
// generator, which works in place.
QString PlainTrim(const QString &text)
{
    // Removes only space characters, not tabs or line breaks; that is why a link text of "\n"
    // survives trimming and is chopped later.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString PlainPage(const QString &text, bool numbered, bool doubleSpace, int &messages)
{
    // A file without any CR has LF line ends.
    const QChar lineEnd = QLatin1Char(text.contains(QLatin1Char('\r')) ? '\r' : '\n');
    QStringList lines;
    QString line;
    // Splits on the chosen end character. With CR ends, a CR followed by LF counts as one break,
    // and any other LF stays inside the line. For example, "u1,t1\nmore\r\n" gives the single line
    // "u1,t1\nmore".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == lineEnd) {
            lines.append(line);
            line.clear();
            if (lineEnd == QLatin1Char('\r') && i + 1 < text.size()
                && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line.append(text.at(i));
        }
    }
    // A last line without a break still counts, but an empty tail adds no line.
    if (!line.isEmpty())
        lines.append(line);

    QString body;
    for (const QString &raw : std::as_const(lines)) {
        const QString trimmed = PlainTrim(raw);
        // Only the first comma splits, so the url never holds a comma and any later commas stay in
        // the text.
        const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
        const QString url = PlainTrim(comma < 0 ? trimmed : trimmed.left(comma));
        QString linkText = PlainTrim(comma < 0 ? QString() : trimmed.mid(comma + 1));
        // The url fills in for a missing text before trailing breaks are chopped. So "u,\n" keeps
        // the text "\n", which then shrinks to an empty link text instead of becoming "u".
        if (linkText.isEmpty())
            linkText = url;
        // A line without a url, such as ",orphan" or a blank one, writes nothing, even though its
        // text was read.
        if (url.isEmpty())
            continue;
        // Alternately chops one CR or LF and trims spaces, so "t \n \n" ends as "t", while breaks
        // inside the text are kept.
        while (linkText.endsWith(QLatin1Char('\r')) || linkText.endsWith(QLatin1Char('\n'))) {
            linkText.chop(1);
            linkText = PlainTrim(linkText);
        }
        QString href = url;
        // In the url only double quotes are escaped; &, < and > pass through unchanged.
        href.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
        // An ampersand becomes &amp; unless it starts a numeric reference of one to eight decimal
        // or hex digits closed by a semicolon. So "&#60;" stays, while "&#123456789;" and "&#12"
        // are escaped.
        linkText.replace(
            QRegularExpression(QStringLiteral("&(?!#[0-9]{1,8};|#[xX][0-9a-fA-F]{1,8};)")),
            QStringLiteral("&amp;"));
        linkText.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        linkText.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        // Each link ends in CR LF, with "<p>" before it when double spacing, the last link
        // included.
        body += QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + linkText
            + QStringLiteral("</a>") + (doubleSpace ? QStringLiteral("<p>") : QString())
            + QStringLiteral("\r\n");
    }
    // One message exactly when no line produced a link.
    messages = body.isEmpty() ? 1 : 0;
    QString list;
    if (!PlainTrim(body).isEmpty()) {
        QString tagged = PlainTrim(body);
        // Puts "<LI>" after every LF except the final character, so an LF kept inside a link text
        // starts a new item too. For "A\r\nB\r\n" this gives "A\r\n<LI>B\r\n", and the prepend
        // below tags the first item.
        for (qsizetype i = 0; i < tagged.size() - 1; ++i) {
            if (tagged.at(i) == QLatin1Char('\n'))
                tagged.insert(i + 1, QStringLiteral("<LI>"));
        }
        tagged.prepend(QStringLiteral("<LI>"));
        if (!tagged.endsWith(QLatin1Char('\n')))
            tagged.append(QStringLiteral("\r\n"));
        // OL for numbered lists, UL otherwise; with no links neither tag is written, only the HTML
        // and BODY frame.
        list = (numbered ? QStringLiteral("<OL>\r\n") : QStringLiteral("<UL>\r\n")) + tagged
            + (numbered ? QStringLiteral("</OL>\r\n") : QStringLiteral("</UL>\r\n"));
    }
    return QStringLiteral("<HTML>\r\n<BODY>\r\n") + list + QStringLiteral("</BODY>\r\n</HTML>\r\n");
}

// Latin-1 turns each byte into one character, which is enough for the ASCII-only random files.
QString PlainPage(const QByteArray &file, bool numbered, bool doubleSpace, int &messages)
{
    return PlainPage(QString::fromLatin1(file), numbered, doubleSpace, messages);
}

// Long lines of entries, cut so that what follows starts exactly at byte `length`.
QByteArray Filler(qsizetype length)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() + 12000 < length; ++i)
        bytes += "http://example.org/" + QByteArray::number(i) + ",Entry " + QByteArray(10000, 'e')
            + "\r\n";
    bytes += "http://last/,";
    bytes += QByteArray(length - bytes.size(), 'z');
    return bytes;
}

} // namespace

void TestPageGeneration::init()
{
    // QTest calls init before each test function, so each one starts with an empty folder and an
    // interface with no messages and the default cursor.
    m_dir = std::make_unique<QTemporaryDir>();
    // Stops the test at once if the folder could not be made, since writeFile would have nowhere
    // to write.
    QVERIFY(m_dir->isValid());
    m_ui = ScriptedUserInterface();
}

QString TestPageGeneration::writeFile(const QByteArray &content, const QString &name)
{
    // The name may hold a subfolder, as "locked/LINKS.URL" does.
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the test file");
    return path;
}

// Each row pairs a subject file with the list items expected between the UL tags under bare
// options.
void TestPageGeneration::entries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("url and text") << QByteArray("http://a.b/,Alpha\r\n")
                                  << QStringList{ "<LI><a href=\"http://a.b/\">Alpha</a>" };
    QTest::newRow("no comma") << QByteArray("http://a.b/\r\n")
                              << QStringList{ "<LI><a href=\"http://a.b/\">http://a.b/</a>" };
    QTest::newRow("trailing comma") << QByteArray("http://a.b/,\r\n")
                                    << QStringList{ "<LI><a href=\"http://a.b/\">http://a.b/</a>" };
    QTest::newRow("trailing comma and blanks") << QByteArray(
        "http://a.b/,    \r\n") << QStringList{ "<LI><a href=\"http://a.b/\">http://a.b/</a>" };
    QTest::newRow("commas in the text")
        << QByteArray("http://a.b/?x=1,one, two,three\r\n")
        << QStringList{ "<LI><a href=\"http://a.b/?x=1\">one, two,three</a>" };
    QTest::newRow("date stamp is part of the text")
        << QByteArray("u,News   [12/13/2026 18:53:56]\r\n")
        << QStringList{ "<LI><a href=\"u\">News   [12/13/2026 18:53:56]</a>" };
    QTest::newRow("blanks around url and text removed, inside kept") << QByteArray(
        "   u x  ,   some  text   \r\n") << QStringList{ "<LI><a href=\"u x\">some  text</a>" };
    QTest::newRow("blank lines and comma-first lines dropped")
        << QByteArray("\r\n    \r\n,orphan\r\n  ,orphan\r\nu,t\r\n\r\n")
        << QStringList{ "<LI><a href=\"u\">t</a>" };
    QTest::newRow("file order kept, last line without a break")
        << QByteArray("z,1\r\na,2\r\nm,3")
        << QStringList{ "<LI><a href=\"z\">1</a>", "<LI><a href=\"a\">2</a>",
               "<LI><a href=\"m\">3</a>" };
    QTest::newRow("lone CR ends a line")
        << QByteArray("u1,t1\ru2,t2\r")
        << QStringList{ "<LI><a href=\"u1\">t1</a>", "<LI><a href=\"u2\">t2</a>" };
    QTest::newRow("LF inside a line starts a new item")
        << QByteArray("u1,t1\nmore\r\nu2,t2\r\n")
        << QStringList{ "<LI><a href=\"u1\">t1\n<LI>more</a>", "<LI><a href=\"u2\">t2</a>" };
    QTest::newRow("LF and blanks at the end of a text removed")
        << QByteArray("u,t \n \n\r\nv,w\r\n")
        << QStringList{ "<LI><a href=\"u\">t</a>", "<LI><a href=\"v\">w</a>" };
    QTest::newRow("text of only a line break becomes empty")
        << QByteArray("u,\n\r\n") << QStringList{ "<LI><a href=\"u\"></a>" };
    QTest::newRow("double quote in the url escaped")
        << QByteArray("http://x/\"onmouseover=\"alert(1),Hi\r\n")
        << QStringList{ "<LI><a href=\"http://x/&quot;onmouseover=&quot;alert(1)\">Hi</a>" };
    QTest::newRow("markup and ampersands in the text escaped, not in the url")
        << QByteArray("http://x/?a=1&b=2,<b>bold</b> & \"q\" <i>\r\n")
        << QStringList{ "<LI><a href=\"http://x/?a=1&b=2\">&lt;b&gt;bold&lt;/b&gt; &amp; \"q\" "
                        "&lt;i&gt;</a>" };
    QTest::newRow("script from the clipboard stays text")
        << QByteArray("http://q.example/\"x=<script>alert(2)</script>\r\n")
        << QStringList{ "<LI><a href=\"http://q.example/&quot;x=<script>alert(2)</script>\">"
                        "http://q.example/\"x=&lt;script&gt;alert(2)&lt;/script&gt;</a>" };
    // The url ends at the first comma, leaving "data:text/html". That url is written as escaped
    // text followed by the url in parentheses, with no link.
    QTest::newRow("data url split at its comma")
        << QByteArray("data:text/html,<script>alert(3)</script>\r\n")
        << QStringList{ "<LI>&lt;script&gt;alert(3)&lt;/script&gt; (data:text/html)" };
    QTest::newRow("LF ends a line in a file without CR")
        << QByteArray("u1,t1\nu2,t2\n\nu3\n")
        << QStringList{ "<LI><a href=\"u1\">t1</a>", "<LI><a href=\"u2\">t2</a>",
               "<LI><a href=\"u3\">u3</a>" };
    QTest::newRow("LF-only file, last line without a break") << QByteArray(
        "u1,t1\nu2,t2") << QStringList{ "<LI><a href=\"u1\">t1</a>", "<LI><a href=\"u2\">t2</a>" };
    // A single CR anywhere makes CR the line end for the whole file, so the LF-separated entries
    // form one line, split only at its first comma.
    QTest::newRow("one CR anywhere keeps LF inside lines") << QByteArray(
        "u1,t1\nmore\nu2,t2\r") << QStringList{ "<LI><a href=\"u1\">t1\n<LI>more\n<LI>u2,t2</a>" };
    QTest::newRow("UTF-8 byte-order mark dropped")
        << QByteArray("\xef\xbb\xbfhttp://a.b/,caf\xc3\xa9\r\n")
        << QStringList{ QStringLiteral("<LI><a href=\"http://a.b/\">caf\u00e9</a>") };
    QTest::newRow("byte-order mark before Windows-1252 text dropped")
        << QByteArray("\xef\xbb\xbfhttp://a.b/,caf\xe9\n")
        << QStringList{ QStringLiteral("<LI><a href=\"http://a.b/\">caf\u00e9</a>") };
    // Bytes that are not valid UTF-8 are read as Windows-1252, so 0xE9 and 0x80 give é and the
    // euro sign.
    QTest::newRow("Windows-1252 text")
        << QByteArray("u,caf\xe9 \x80\r\n")
        << QStringList{ QStringLiteral("<LI><a href=\"u\">caf\u00e9 \u20ac</a>") };
    QTest::newRow("missing texts and blank urls")
        << QByteArray("a,1\r\n,x\r\nb\r\nc ,  \r\n")
        << QStringList{ "<LI><a href=\"a\">1</a>", "<LI><a href=\"b\">b</a>",
               "<LI><a href=\"c\">c</a>" };
    // Escaping makes these links longer than their source lines.
    QTest::newRow("links that grow by escaping")
        << QByteArray("a\"b\"c,1\r\nd,<2>")
        << QStringList{ "<LI><a href=\"a&quot;b&quot;c\">1</a>",
               "<LI><a href=\"d\">&lt;2&gt;</a>" };
    // The 40 LFs are chopped, so the link written is much shorter than the line read.
    QTest::newRow("a link shorter than its line")
        << QByteArray("u," + QByteArray(40, '\n') + "\r\nv,w\r\n")
        << QStringList{ "<LI><a href=\"u\"></a>", "<LI><a href=\"v\">w</a>" };
    QTest::newRow("repeated url over dropped lines")
        << QByteArray("aa\r\n   \r\n,x\r\nbb,2\r\n")
        << QStringList{ "<LI><a href=\"aa\">aa</a>", "<LI><a href=\"bb\">2</a>" };
    QTest::newRow("urls only, lone CRs")
        << QByteArray("a\rb\rc,1")
        << QStringList{ "<LI><a href=\"a\">a</a>", "<LI><a href=\"b\">b</a>",
               "<LI><a href=\"c\">1</a>" };
    QTest::newRow("comma filed escaped stays in the link")
        << QByteArray("https://maps.example/@52.52%2C13.40%2C14z,Berlin\r\n")
        << QStringList{ "<LI><a href=\"https://maps.example/@52.52%2C13.40%2C14z\">Berlin</a>" };
    QTest::newRow("UTF-8 text") << QByteArray("u,caf\xc3\xa9 \xe2\x82\xac\r\n")
                                << QStringList{ QStringLiteral(
                                       "<LI><a href=\"u\">caf\u00e9 \u20ac</a>") };
}

// Besides the page, each row must leave no message and the cursor back at the default.
void TestPageGeneration::entries()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, items);
    const QString page = CreateHtmlPage(m_ui, writeFile(file), BareOptions());
    QStringList expected{ "<HTML>", "<BODY>", "<UL>" };
    expected << items << QStringList{ "</UL>", "</BODY>", "</HTML>" };
    QCOMPARE(page, Lines(expected));
    QVERIFY(m_ui.messages.isEmpty());
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
}

void TestPageGeneration::skeleton_data()
{
    QTest::addColumn<PageOptions>("options");
    QTest::addColumn<QStringList>("expected");

    const QString link1 = "<a href=\"U1\">T1</a>";
    const QString link2 = "<a href=\"U2\">T2</a>";
    // The head section holds only the title; the h1 and h3 follow BODY, with a rule after
    // whichever heading's flag is set.
    QTest::newRow("typical fourteen lines")
        << Options("A", "B", "C", ListStyle::Unnumbered, false, false, true)
        << QStringList{ "<HTML>", "<HEAD>", "<title>A</title>", "</HEAD>", "<BODY>", "<h1>B</h1>",
               "<h3>C</h3>", "<hr>", "<UL>", "<LI>" + link1, "<LI>" + link2, "</UL>", "</BODY>",
               "</HTML>" };
    QTest::newRow("numbered") << Options("A", "B", "C", ListStyle::Numbered, false, false, true)
                              << QStringList{ "<HTML>", "<HEAD>", "<title>A</title>", "</HEAD>",
                                     "<BODY>", "<h1>B</h1>", "<h3>C</h3>", "<hr>", "<OL>",
                                     "<LI>" + link1, "<LI>" + link2, "</OL>", "</BODY>",
                                     "</HTML>" };
    QTest::newRow("double spacing marks every link, the last one too")
        << Options("A", "B", "C", ListStyle::Unnumbered, true, false, true)
        << QStringList{ "<HTML>", "<HEAD>", "<title>A</title>", "</HEAD>", "<BODY>", "<h1>B</h1>",
               "<h3>C</h3>", "<hr>", "<UL>", "<LI>" + link1 + "<p>", "<LI>" + link2 + "<p>",
               "</UL>", "</BODY>", "</HTML>" };
    QTest::newRow("line after each heading")
        << Options("A", "B", "C", ListStyle::Numbered, false, true, true)
        << QStringList{ "<HTML>", "<HEAD>", "<title>A</title>", "</HEAD>", "<BODY>", "<h1>B</h1>",
               "<hr>", "<h3>C</h3>", "<hr>", "<OL>", "<LI>" + link1, "<LI>" + link2, "</OL>",
               "</BODY>", "</HTML>" };
    // A title or heading of blanks only is left out whole; with no title the HEAD section goes
    // too.
    QTest::newRow("blank title and headings write nothing")
        << Options("   ", " ", "", ListStyle::Unnumbered, false, false, false)
        << QStringList{ "<HTML>", "<BODY>", "<UL>", "<LI>" + link1, "<LI>" + link2, "</UL>",
               "</BODY>", "</HTML>" };
    // Rules are still written when their headings are left out.
    QTest::newRow("both lines without headings")
        << Options("", "  ", "  ", ListStyle::Unnumbered, false, true, true)
        << QStringList{ "<HTML>", "<BODY>", "<hr>", "<hr>", "<UL>", "<LI>" + link1, "<LI>" + link2,
               "</UL>", "</BODY>", "</HTML>" };
    // Non-blank title and headings are written as typed, neither trimmed nor escaped, unlike link
    // texts.
    QTest::newRow("texts copied as typed, blanks and markup included")
        << Options(" A & B ", " <i>B</i> ", "\tC ", ListStyle::Unnumbered, false, false, false)
        << QStringList{ "<HTML>", "<HEAD>", "<title> A & B </title>", "</HEAD>", "<BODY>",
               "<h1> <i>B</i> </h1>", "<h3>\tC </h3>", "<UL>", "<LI>" + link1, "<LI>" + link2,
               "</UL>", "</BODY>", "</HTML>" };
    // Default-constructed options give no head section and a single rule before the list.
    QTest::newRow("default options")
        << PageOptions()
        << QStringList{ "<HTML>", "<BODY>", "<hr>", "<UL>", "<LI>" + link1, "<LI>" + link2, "</UL>",
               "</BODY>", "</HTML>" };
}

void TestPageGeneration::skeleton()
{
    QFETCH(PageOptions, options);
    QFETCH(QStringList, expected);
    // The same two entries serve every row, so only the options change the page.
    const QString path = writeFile("U1,T1\r\nU2,T2\r\n");
    QCOMPARE(CreateHtmlPage(m_ui, path, options), Lines(expected));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestPageGeneration::noUsableEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("blank lines") << QByteArray("\r\n   \r\n\r\n");
    QTest::newRow("only comma-first lines") << QByteArray(",a\r\n   ,b\r\n");
    QTest::newRow("a comma-first line and an empty one") << QByteArray(",a\r\n\r\n");
}

void TestPageGeneration::noUsableEntry()
{
    QFETCH(QByteArray, file);
    const QString path = writeFile(file);
    // Numbering and double spacing are asked for, yet with no links no list tags appear. The title
    // and the rule after the empty heading are still written.
    const QString page
        = CreateHtmlPage(m_ui, path, Options("T", "", "", ListStyle::Numbered, true, true, false));
    QCOMPARE(page,
        Lines({ "<HTML>", "<HEAD>", "<title>T</title>", "</HEAD>", "<BODY>", "<hr>", "</BODY>",
            "</HTML>" }));
    // Exactly one message: an exclamation naming the path, with an OK button, shown under the
    // default cursor.
    QCOMPARE(m_ui.messages.size(), 1);
    const auto &message = m_ui.lastMessage();
    QCOMPARE(message.icon, UserInterface::Icon::Exclamation);
    QCOMPARE(message.title, QStringLiteral("HTML ASSISTANT"));
    QCOMPARE(message.text, path + QStringLiteral(" could not be converted to HTML."));
    QCOMPARE(message.buttons, UserInterface::Buttons::Ok);
    QCOMPARE(message.cursorWhileShown, UserInterface::Cursor::Default);
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
}

void TestPageGeneration::blankPathReadsNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
}

void TestPageGeneration::blankPathReadsNothing()
{
    QFETCH(QString, path);
    // A blank path reads no file and shows no message; the page is still built from the options.
    const QString page = CreateHtmlPage(
        m_ui, path, Options("", "H", "", ListStyle::Unnumbered, false, false, false));
    QCOMPARE(page, Lines({ "<HTML>", "<BODY>", "<h1>H</h1>", "</BODY>", "</HTML>" }));
    QVERIFY(m_ui.messages.isEmpty());
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
}

void TestPageGeneration::unreadableFileReportsThenBuildsSkeleton_data()
{
    // The file is opened before anything else is looked at, so each failure is the one
    // opening it gives. Permissions are checked as an unprivileged user.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing file") << "MISSING.URL"
                                  << "Error: 53. File not found";
    QTest::newRow("missing folder") << "gone/LINKS.URL"
                                    << "Error: 76. Path not found";
    QTest::newRow("folder that may not be searched") << "locked/LINKS.URL"
                                                     << "Error: 70. Permission denied";
    QTest::newRow("empty file that may not be read") << "UNREADABLE.URL"
                                                     << "Error: 70. Permission denied";
}

void TestPageGeneration::unreadableFileReportsThenBuildsSkeleton()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // "locked" holds a file but gets only owner read permission, so it cannot be searched.
    // UNREADABLE.URL gets only write permission.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("locked")));
    writeFile(QByteArray("u,t\r\n"), QStringLiteral("locked/LINKS.URL"));
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("locked")), QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(
        writeFile(QByteArray(), QStringLiteral("UNREADABLE.URL")), QFile::WriteOwner));

    const QString path = m_dir->filePath(name);
    const QString page = CreateHtmlPage(m_ui, path, BareOptions());
    // Permissions are restored right after the call, before any check can stop the test, so the
    // temporary folder can still be removed.
    QVERIFY(QFile::setPermissions(m_dir->filePath(QStringLiteral("locked")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(page, Lines({ "<HTML>", "<BODY>", "</BODY>", "</HTML>" }));
    // Two messages in order: the opening error, then the same conversion failure an empty file
    // gives.
    QCOMPARE(m_ui.messageTexts(),
        QStringList({ error, path + QStringLiteral(" could not be converted to HTML.") }));
    // The error message has its own title, "URL VORREL", unlike the conversion failure.
    QCOMPARE(m_ui.messages.first().title, QStringLiteral("URL VORREL"));
    QCOMPARE(m_ui.currentCursor, UserInterface::Cursor::Default);
    if (name == QLatin1String("MISSING.URL"))
        QVERIFY(!QFile::exists(path)); // reading never creates the file
}

void TestPageGeneration::largeFileHasNoLimit()
{
    // Far beyond the 32000 bytes the subject file viewer loads.
    QByteArray file;
    // Each entry is at least 42 bytes, so 5000 of them make over 200000 bytes.
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        file += "http://example.org/page/" + QByteArray::number(i) + ",Entry number "
            + QByteArray::number(i) + "\r\n";
    QVERIFY(file.size() > 100000);
    const QString page = CreateHtmlPage(m_ui, writeFile(file), BareOptions());
    QVERIFY(m_ui.messages.isEmpty());
    // No text holds an LF, so the item count equals the entry count. The first entry, and the last
    // one just before </UL>, show that order is kept and nothing is cut.
    QCOMPARE(page.count(QStringLiteral("<LI>")), count);
    const qsizetype first = page.indexOf(QStringLiteral(">Entry number 0</a>\r\n"));
    const qsizetype last = page.indexOf(QStringLiteral(">Entry number 4999</a>\r\n</UL>\r\n"));
    QVERIFY(first > 0);
    QVERIFY(last > first);
}

void TestPageGeneration::spacingMarksEveryLink_data()
{
    QTest::addColumn<bool>("doubleSpace");
    QTest::addColumn<QString>("mark");
    QTest::newRow("single") << false << "";
    QTest::newRow("double") << true << "<p>";
}

void TestPageGeneration::spacingMarksEveryLink()
{
    QFETCH(bool, doubleSpace);
    QFETCH(QString, mark);
    PageOptions options = BareOptions();
    options.doubleSpace = doubleSpace;
    // Blanks around url and text are trimmed, and the last line, which has no break, still gets
    // the mark.
    QCOMPARE(CreateHtmlPage(m_ui, writeFile(" u1 , t1 \r\nu2"), options),
        Lines({ "<HTML>", "<BODY>", "<UL>", "<LI><a href=\"u1\">t1</a>" + mark,
            "<LI><a href=\"u2\">u2</a>" + mark, "</UL>", "</BODY>", "</HTML>" }));
    QVERIFY(m_ui.messages.isEmpty());
}

void TestPageGeneration::randomFilesMatchPlainConversion()
{
    // A fixed seed gives the same 1500 files every run. The alphabet has no colon, so no entry
    // carries a scheme, which PlainPage does not handle. It is also all ASCII, so Latin-1 decoding
    // matches.
    QRandomGenerator random(1995);
    const char alphabet[] = { 'a', 'b', ',', ' ', '\r', '\n', '"', 'h', '&', '<' };
    for (int round = 0; round < 1500; ++round) {
        QByteArray file;
        // Lengths run from 0 to 59, so empty files come up too, and they expect the one message.
        const int length = random.bounded(60);
        for (int i = 0; i < length; ++i)
            file.append(alphabet[random.bounded(int(sizeof alphabet))]);
        const bool numbered = random.bounded(2) == 1;
        const bool doubleSpace = random.bounded(2) == 1;
        PageOptions options = BareOptions();
        options.listStyle = numbered ? ListStyle::Numbered : ListStyle::Unnumbered;
        options.doubleSpace = doubleSpace;
        // init runs once for the whole loop, so messages are cleared each round; writeFile
        // replaces the same LINKS.URL each time.
        m_ui.messages.clear();
        int messages = 0;
        const QString expected = PlainPage(file, numbered, doubleSpace, messages);
        const QString page = CreateHtmlPage(m_ui, writeFile(file), options);
        // Prints the failing bytes before QCOMPARE stops the test, so the failing input can be
        // seen.
        if (page != expected || m_ui.messages.size() != messages)
            qWarning() << "file" << file;
        QCOMPARE(page, expected);
        QCOMPARE(m_ui.messages.size(), messages);
    }
}

void TestPageGeneration::largeFilesMatchPlainConversion_data()
{
    // The generator reads a file 256 KiB at a time (and 64 KiB would do as well): line
    // breaks and characters cut between two pieces must come out as from one piece.
    QTest::addColumn<QByteArray>("file");
    // Two more entries follow every cut, the last without a break, so the pieces after the cut
    // must also be read to the end.
    const QByteArray more = "http://more/,more\r\nlast,line";
    for (const qsizetype piece : { 64 * 1024, 256 * 1024 }) {
        const QByteArray size = QByteArray::number(piece / 1024) + " KiB: ";
        // After Filler(piece - 1), the next byte sits at the last offset of the first piece, so CR
        // ends one piece and LF starts the next. After Filler(piece), the next byte is the first
        // of the second piece.
        QTest::newRow((size + "CR LF cut").constData()) << Filler(piece - 1) + "\r\n" + more;
        QTest::newRow((size + "lone CR at the cut").constData()) << Filler(piece - 1) + "\r" + more;
        QTest::newRow((size + "lone CR after the cut").constData()) << Filler(piece) + "\r" + more;
        QTest::newRow((size + "LF after the cut").constData()) << Filler(piece) + "\nx\r\n" + more;
        // The two bytes of é start at the last offset of the piece, so the cut falls inside that
        // character.
        QTest::newRow((size + "UTF-8 character cut").constData())
            << Filler(piece - 1) + "\xc3\xa9\xe2\x82\xac\r\n" + more;
        QTest::newRow((size + "windows-1252 at the cut").constData())
            << Filler(piece - 1) + "\xe9\x80\r\n" + more;
    }
    // The text of 700000 'x' is longer than either piece size, and the url holds a double quote
    // that must be escaped.
    QTest::newRow("line longer than a piece")
        << "a,b\r\nhttp://long/\"," + QByteArray(700000, 'x') + "\nx\r\n" + more;
    // The only byte that is not valid UTF-8 lies more than 600000 bytes in. The expected page
    // decodes the whole file at once, so the generator must match it even though the byte lies
    // many pieces past the first.
    QTest::newRow("UTF-8 until an invalid byte far in")
        << "u,caf\xc3\xa9\r\n" + Filler(600000) + "\r\nv,\xe9\r\n";
    // The file ends in the lead byte of a two-byte UTF-8 character.
    QTest::newRow("UTF-8 to the end, cut off there")
        << "u,caf\xc3\xa9\r\n" + Filler(600000) + "\r\nv,\xc3";

    // Random lines of all kinds, with cuts falling anywhere.
    QRandomGenerator random(2026);
    // About one byte in 500 is special and the rest are lower-case letters, so lines are often
    // long and cuts fall anywhere.
    QByteArray mixed;
    const char special[] = { ',', ' ', '\r', '\n', '"', char(0xe9) };
    while (mixed.size() < 700000) {
        if (random.bounded(500) == 0)
            mixed.append(special[random.bounded(int(sizeof special))]);
        else
            mixed.append(char('a' + random.bounded(26)));
    }
    QTest::newRow("random") << mixed;
}

void TestPageGeneration::largeFilesMatchPlainConversion()
{
    QFETCH(QByteArray, file);
    PageOptions options = BareOptions();
    options.doubleSpace = true;
    int messages = 0;
    // The expected side decodes the whole file with a single DecodeSubjectText call while the
    // generator reads it in pieces; with double spacing on, every link's end shows as "<p>".
    const QString expected = PlainPage(DecodeSubjectText(file), false, true, messages);
    QCOMPARE(CreateHtmlPage(m_ui, writeFile(file), options), expected);
    QCOMPARE(m_ui.messages.size(), messages);
}

// These rows call AppendHtmlLink directly, with no file, listing url, text and the markup
// expected.
void TestPageGeneration::appendHtmlLink_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "http://a/"
                           << "A"
                           << "<a href=\"http://a/\">A</a>";
    QTest::newRow("CR LF at the end") << "u"
                                      << "A\r\n"
                                      << "<a href=\"u\">A</a>";
    QTest::newRow("CR and blanks at the end") << "u"
                                              << " A \r \r"
                                              << "<a href=\"u\">A</a>";
    QTest::newRow("break inside kept") << "u"
                                       << "A\r\nB"
                                       << "<a href=\"u\">A\r\nB</a>";
    QTest::newRow("only breaks") << "u"
                                 << "\r\n\n"
                                 << "<a href=\"u\"></a>";
    QTest::newRow("empty text") << "u"
                                << ""
                                << "<a href=\"u\"></a>";
    QTest::newRow("quotes in the url") << "u\"><script>x()</script>\""
                                       << "t"
                                       << "<a href=\"u&quot;><script>x()</script>&quot;\">t</a>";
    QTest::newRow("markup in the text written as it reads")
        << "u"
        << "Tips & tricks for <video> tags"
        << "<a href=\"u\">Tips &amp; tricks for &lt;video&gt; tags</a>";
    QTest::newRow("references in the text escaped again") << "u"
                                                          << "&amp; &lt;"
                                                          << "<a href=\"u\">&amp;amp; &amp;lt;</a>";
    QTest::newRow("numeric references of older files kept")
        << "u"
        << "&#26085;&#x65E5;&#X65e5; &#60;b&#62;"
        << "<a href=\"u\">&#26085;&#x65E5;&#X65e5; &#60;b&#62;</a>";
    QTest::newRow("almost references escaped")
        << "u"
        << "&# &#; &#12 &#x; &#123456789; &#\u0661;"
        << "<a href=\"u\">&amp;# &amp;#; &amp;#12 &amp;#x; &amp;#123456789; &amp;#\u0661;</a>";
    // A refused url gives no link: the escaped text, a blank, then the url in parentheses.
    QTest::newRow("javascript: written as text") << "javascript:alert(1)"
                                                 << "<b>"
                                                 << "&lt;b&gt; (javascript:alert(1))";
    QTest::newRow("javascript: spelt with references")
        << "java&Tab;script&colon;alert(1)"
        << "t"
        << "t (java&amp;Tab;script&amp;colon;alert(1))";
    // In the text form, numeric references closed by a semicolon stay, while "&#58" without one
    // and every named reference are escaped.
    QTest::newRow("javascript: behind a line break and numeric references")
        << "&NewLine;JaVa&#x53;cript&#58alert(1)"
        << "t"
        << "t (&amp;NewLine;JaVa&#x53;cript&amp;#58alert(1))";
    // A leading blank does not hide the data: scheme, and the blank is kept in the parentheses.
    QTest::newRow("data: written as text") << " data:text/html,x"
                                           << "t"
                                           << "t ( data:text/html,x)";
    QTest::newRow("mailto: a link") << "MAILTO:a@b.example"
                                    << "t"
                                    << "<a href=\"MAILTO:a@b.example\">t</a>";
    // The whole string, blanks included, becomes one href.
    QTest::newRow("ftp, file and no scheme links")
        << "ftp://a/ file:///b ./c?x=d:e"
        << "t"
        << "<a href=\"ftp://a/ file:///b ./c?x=d:e\">t</a>";
    QTest::newRow("&amp; is decoded once only") << "https&amp;colon;//a/"
                                                << "t"
                                                << "<a href=\"https&amp;colon;//a/\">t</a>";
    // Only double quotes change in an href; <, >, & and ' stay as they are.
    QTest::newRow("other characters of the url untouched")
        << "http://a/?q=<x>&y='1' é"
        << "t"
        << "<a href=\"http://a/?q=<x>&y='1' é\">t</a>";
}

void TestPageGeneration::appendHtmlLink()
{
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Starting from "<LI>" shows that AppendHtmlLink appends and leaves the existing content
    // alone.
    QString page = QStringLiteral("<LI>");
    AppendHtmlLink(page, url, text);
    QCOMPARE(page, QStringLiteral("<LI>") + expected);
}

// Schemes that open a program and run no script are links; any scheme that can run a
// script or hold a page of its own, and every scheme not known to be harmless, is text.
void TestPageGeneration::schemesThatBecomeLinks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("link");
    const char *const harmless[] = { "http://a.example/", "https://a.example/", "ftp://a.example/f",
        "ftps://a.example/f", "sftp://a.example/f", "file:///tmp/a", "mailto:a@b.example",
        "news:comp.lang.c", "nntp://news.example/comp.lang.c", "gopher://gopher.example/1",
        "tel:+15551234", "sms:+15551234", "xmpp:a@b.example", "matrix:r/room:example.org",
        "irc://irc.example/chan", "ircs://irc.example/chan", "magnet:?xt=urn:btih:0123",
        "gemini://g.example/", "NeWs:Comp.Lang.C", "GOPHER://g.example/" };
    for (const char *url : harmless)
        QTest::newRow(url) << QString::fromLatin1(url) << true;
    // "newsy:x" is refused although "news:" is a link, so the scheme must match whole; the
    // mixed-case rows show the match ignores case.
    const char *const refused[] = { "javascript:alert(1)", "vbscript:msgbox(1)",
        "data:text/html,<script>x()</script>", "VBScript:x", "blob:https://a.example/1",
        "about:blank", "view-source:http://a.example/", "jar:file:///a!/b",
        "filesystem:https://a.example/x", "ms-settings:privacy", "chrome://settings",
        "intent://x#Intent;end", "ssh://a.example/", "smb://a.example/share", "x-unknown:thing",
        "newsy:x", "telnet://a.example/" };
    for (const char *url : refused)
        QTest::newRow(url) << QString::fromLatin1(url) << false;
}

void TestPageGeneration::schemesThatBecomeLinks()
{
    QFETCH(QString, url);
    QFETCH(bool, link);
    QString page;
    // Only checks whether the output opens a link; the text form of a refused url starts with "t"
    // instead.
    AppendHtmlLink(page, url, QStringLiteral("t"));
    QCOMPARE(page.startsWith(QStringLiteral("<a href=\"")), link);
}

QTEST_GUILESS_MAIN(TestPageGeneration)
#include "tst_pagegeneration.moc"
