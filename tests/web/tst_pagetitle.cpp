// Reading a page's title: the charset, entities, og:title, and what outside text may
// never bring into the description box.

#include "web/pagetitle.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

// The tests give PageTitle raw page bytes with a Content-Type header and compare the string it
// returns. CleanTitle is checked on its own, on text that is already decoded, and
// IsHtmlContentType, CharsetFromContentType and WebAddress on header and address text. Each data
// function fills one row per case, and its test slot fetches the columns and makes a single
// comparison, with no state shared between slot pairs.
class TestPageTitle : public QObject {
    Q_OBJECT

private slots:
    void title_data();
    void title();
    void cleaned_data();
    void cleaned();
    void longTitleCutAfterWord();
    void contentTypes_data();
    void contentTypes();
    void webAddresses_data();
    void webAddresses();
};

// Each row's expected string is what PageTitle must return; an empty QString means the page yields
// no title.
void TestPageTitle::title_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    const QByteArray html = "text/html";
    QTest::newRow("plain") << QByteArray("<html><head><title>A page</title></head></html>") << html
                           << QStringLiteral("A page");
    QTest::newRow("entities") << QByteArray(
        "<title>Fish &amp; Chips &lt;b&gt; &eacute;t&eacute; &#8212; &#x41;&quot;&apos;</title>")
                              << html
                              << QStringLiteral("Fish & Chips <b> \u00e9t\u00e9 \u2014 A\"'");
    // With no meta in the page, the charset named in the header decides how the title bytes are
    // decoded.
    QTest::newRow("header charset") << QByteArray("<title>\xcf\xf0\xe8\xe2\xe5\xf2</title>")
                                    << QByteArray("text/html; charset=windows-1251")
                                    << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
    QTest::newRow("meta charset") << QByteArray(
        "<meta charset=\"iso-8859-7\"><title>\xe1\xe2\xe3</title>")
                                  << html << QStringLiteral("\u03b1\u03b2\u03b3");
    QTest::newRow("meta http-equiv")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
                      "<title>\x93\xfa\x96\x7b</title>")
        << html << QStringLiteral("\u65e5\u672c");
    // When header and meta disagree, the header's charset is used: the bytes here are valid UTF-8,
    // so following the meta's windows-1251 instead would give a different title.
    QTest::newRow("header wins over meta")
        << QByteArray("<meta charset=\"windows-1251\"><title>caf\xc3\xa9</title>")
        << QByteArray("text/html; charset=\"UTF-8\"") << QStringLiteral("caf\u00e9");
    // A header naming ISO-8859-1 is still decoded as windows-1252, which is why the expected
    // string holds curly quotes where Latin-1 proper would give control characters.
    QTest::newRow("latin-1 read as windows-1252")
        << QByteArray("<title>\x93quoted\x94 caf\xe9</title>")
        << QByteArray("text/html; charset=ISO-8859-1")
        << QStringLiteral("\u201cquoted\u201d caf\u00e9");
    // Without any charset, bytes that are valid UTF-8 are read as UTF-8.
    QTest::newRow("no charset, UTF-8 bytes")
        << QByteArray("<title>na\xc3\xafve</title>") << html << QStringLiteral("na\u00efve");
    // Bytes that are not valid UTF-8 must still give the same title as the row above, not
    // replacement characters.
    QTest::newRow("no charset, other bytes")
        << QByteArray("<title>na\xefve</title>") << html << QStringLiteral("na\u00efve");
    // A charset name that is not known must not empty the title; ASCII text comes through
    // unchanged.
    QTest::newRow("unknown charset")
        << QByteArray("<title>plain</title>") << QByteArray("text/html; charset=x-no-such")
        << QStringLiteral("plain");
    // UTF-7 spells markup in plain letters: browsers refuse it, and so does the title.
    QTest::newRow("UTF-7 in the header refused")
        << QByteArray("<title>a+ACI-b +ADw-i+AD4-</title>")
        << QByteArray("text/html; charset=utf-7") << QStringLiteral("a+ACI-b +ADw-i+AD4-");
    // The refusal also holds when UTF-7 is named in a meta and spelled without its hyphen; the
    // letters stay as written.
    QTest::newRow("UTF-7 in a meta refused")
        << QByteArray("<meta charset=\"UTF7\"><title>a+ACI-b</title>") << html
        << QStringLiteral("a+ACI-b");
    // The length of 34 is given because the data holds NUL bytes that would end a C string early;
    // the byte-order mark alone must select UTF-16.
    QTest::newRow("UTF-16 with BOM")
        << QByteArray("\xff\xfe<\0t\0i\0t\0l\0e\0>\0O\0K\0<\0/\0t\0i\0t\0l\0e\0>\0", 34) << html
        << QStringLiteral("OK");
    QTest::newRow("og:title only")
        << QByteArray("<head><meta property=\"og:title\" content=\"Open &amp; graph\"></head>")
        << html << QStringLiteral("Open & graph");
    // A title of nothing but blanks counts as missing, so og:title is taken instead.
    QTest::newRow("empty title, og:title")
        << QByteArray("<title>  </title><meta property=\"og:title\" content=\"Second\">") << html
        << QStringLiteral("Second");
    // A real title wins over og:title even when og:title comes first in the page.
    QTest::newRow("title before og:title")
        << QByteArray("<meta property=\"og:title\" content=\"Graph\"><title>Title</title>") << html
        << QStringLiteral("Title");
    QTest::newRow("no title") << QByteArray("<html><body><h1>Heading</h1></body></html>") << html
                              << QString();
    // A title element inside svg is not the page's title, so nothing is found.
    QTest::newRow("picture caption is no title")
        << QByteArray("<body><svg><title>Icon</title></svg></body>") << html << QString();
    // A title whose closing tag never comes is read to the end of the page.
    QTest::newRow("unclosed title")
        << QByteArray("<title>Cut off") << html << QStringLiteral("Cut off");
    // Runs of blanks, tabs and line breaks become one space, and both ends are trimmed.
    QTest::newRow("blanks and line breaks")
        << QByteArray("<title>\n   Two\t\tlines\r\n  here  </title>") << html
        << QStringLiteral("Two lines here");
    QTest::newRow("empty page") << QByteArray() << html << QString();
}

void TestPageTitle::title()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);
    QCOMPARE(PageTitle(page, contentType), expected);
}

void TestPageTitle::cleaned_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");
    // The two controls between a and [ become one space and the trailing one is dropped by
    // trimming, so only printable text of the escape sequence is left.
    QTest::newRow("controls") << QStringLiteral("a\x01\x1b[31mb\x7f") << QStringLiteral("a [31mb");
    // The line and paragraph separators and NEL each become a plain space.
    QTest::newRow("line and paragraph separators") << QStringLiteral(
        "one\u2028two\u2029three\u0085four") << QStringLiteral("one two three four");
    // Bidirectional override and isolate marks are removed without leaving a space.
    QTest::newRow("turning text around")
        << QStringLiteral("abc\u202edef\u2066g") << QStringLiteral("abcdefg");
    QTest::newRow("non-characters and private use")
        << QStringLiteral("a\ufdd0b\ufdd1c\uffffd\ue000e") << QStringLiteral("abcde");
    // The string is built from a QChar because a lone surrogate cannot be written in a literal; it
    // is dropped outright.
    QTest::newRow("lone surrogate")
        << QString(QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"))
        << QStringLiteral("ab");
    // A surrogate pair forming a valid character must survive, unlike the lone half above.
    QTest::newRow("emoji kept") << QStringLiteral("\U0001F600 smile")
                                << QStringLiteral("\U0001F600 smile");
    // No-break and ideographic spaces count as blanks: collapsed between words and trimmed at the
    // ends.
    QTest::newRow("no-break spaces")
        << QStringLiteral("\u00a0a\u00a0\u00a0b\u3000") << QStringLiteral("a b");
    QTest::newRow("commas stay") << QStringLiteral("a, b,c") << QStringLiteral("a, b,c");
}

void TestPageTitle::cleaned()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(CleanTitle(raw), expected);
}

void TestPageTitle::longTitleCutAfterWord()
{
    QString raw;
    // Sixty words, each followed by a space, give a raw text whose end must be cut off.
    for (int i = 0; i < 60; ++i)
        raw += QStringLiteral("word%1 ").arg(i);
    const QString title = CleanTitle(raw);
    QVERIFY(title.endsWith(QStringLiteral("...")));
    // The three dots come on top of MaxTitleLength, not out of it.
    QVERIFY(title.size() <= MaxTitleLength + 3);
    const QString kept = title.chopped(3);
    // What is kept, followed by a space, must begin the raw text, so the cut falls between words.
    QVERIFY2(raw.startsWith(kept + QLatin1Char(' ')), qPrintable(title));
    // One long word is cut where it must be.
    const QString word = CleanTitle(QString(500, QLatin1Char('x')));
    // With no blank to cut at, exactly MaxTitleLength characters are kept before the dots.
    QCOMPARE(word, QString(MaxTitleLength, QLatin1Char('x')) + QStringLiteral("..."));
}

void TestPageTitle::contentTypes_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QByteArray>("charset");
    QTest::newRow("html") << QByteArray("text/html") << true << QByteArray();
    // Type and parameter names match whatever their case, and the charset comes back lower-cased.
    QTest::newRow("with charset") << QByteArray("Text/HTML ; Charset=UTF-8") << true
                                  << QByteArray("utf-8");
    // Single quotes around the charset are stripped as well as double ones.
    QTest::newRow("quoted") << QByteArray("text/html; charset='koi8-r'") << true
                            << QByteArray("koi8-r");
    // The charset is read even when the type is not HTML.
    QTest::newRow("plain text") << QByteArray("text/plain; charset=utf-8") << false
                                << QByteArray("utf-8");
    // XHTML does not count as HTML for these functions.
    QTest::newRow("xhtml") << QByteArray("application/xhtml+xml") << false << QByteArray();
    QTest::newRow("none") << QByteArray() << false << QByteArray();
}

void TestPageTitle::contentTypes()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, html);
    QFETCH(QByteArray, charset);
    QCOMPARE(IsHtmlContentType(header), html);
    QCOMPARE(CharsetFromContentType(header), charset);
}

void TestPageTitle::webAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("web");
    QTest::newRow("http") << QStringLiteral("http://example.com/a?b=c") << true;
    QTest::newRow("https upper case") << QStringLiteral("HTTPS://Example.com") << true;
    QTest::newRow("ftp") << QStringLiteral("ftp://example.com/") << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("no scheme") << QStringLiteral("example.com") << false;
    // A scheme with no host is not a web address.
    QTest::newRow("no host") << QStringLiteral("http:///path") << false;
    QTest::newRow("blank inside") << QStringLiteral("http://exa mple.com/") << false;
    // A line break inside rejects the text, so one field cannot carry two addresses.
    QTest::newRow("two lines") << QStringLiteral("http://a.example/\r\nhttp://b.example/") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
}

void TestPageTitle::webAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, web);
    QCOMPARE(WebAddress(text).isValid(), web);
}

QTEST_GUILESS_MAIN(TestPageTitle)
#include "tst_pagetitle.moc"
