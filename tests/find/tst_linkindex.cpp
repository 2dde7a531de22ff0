// The link index behind Find Links and the capture dialog's "Already filed" line: what a
// search finds (reading rules, letter case, accents, several words), how URLs compare
// for duplicates, and that files changed on disk are read again and only those.

#include "common/appstate.h"
#include "filebytes.h"
#include "find/linkindex.h"
#include "find/linkindexupdate.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every hit as "SUBJECT|url|text".
QStringList Found(const LinkIndex &index, const QString &query)
{
    QStringList rows;
    for (const LinkIndex::Hit hit : index.find(query))
        rows.append(index.subject(hit) + QLatin1Char('|') + index.url(hit) + QLatin1Char('|')
            + index.text(hit));
    return rows;
}

// Files as "NAME=content"; content given as bytes (UTF-8 in the source, or \x escapes).
using Files = QList<QPair<QString, QByteArray>>;

} // namespace

class TestLinkIndex : public QObject {
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void wordFoundAtEveryPlace_data();
    void wordFoundAtEveryPlace();
    void typingOnGivesTheSameHits_data();
    void typingOnGivesTheSameHits();
    void duplicateKey_data();
    void duplicateKey();
    void foldingInPiecesIsFoldingWhole_data();
    void foldingInPiecesIsFoldingWhole();
    void generatedTextsFoldAlike();
    void plainUrlKeyIsTheParsedKey_data();
    void plainUrlKeyIsTheParsedKey();
    void generatedUrlsKeyAlike();
    void duplicateHint_data();
    void duplicateHint();
    void subjectsHolding();
    void subjectsHoldingInLfAndBomFiles();
    void readsAgainOnlyWhatChanged();
    void manyFilesReadTogether();
    void unreadableFileIsLeftOut();
    void updateReadsInTheBackground();
    void updateForAWindowGoneMeanwhile();
    void updateFollowsAChangedDataDirectory();
};

void TestLinkIndex::find_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");

    const Files news = { { QStringLiteral("NEWS.URL"),
        QByteArray("http://BBC.co.uk/News,World news today\r\n"
                   "http://example.com/caf\xc3\xa9,Caf\xc3\xa9 cr\xc3\xa8me   [12/13/26]\r\n"
                   "http://nocomma.example/path\r\n"
                   ",starts with a comma\r\n"
                   "   \r\n"
                   "\r\n"
                   "  http://blanks.example/  ,  padded text  \r\n") } };
    QTest::newRow("word in the URL, case ignored")
        << news << QStringLiteral("bbc")
        << QStringList{ "NEWS|http://BBC.co.uk/News|World news today" };
    QTest::newRow("word in the text")
        << news << QStringLiteral("TODAY")
        << QStringList{ "NEWS|http://BBC.co.uk/News|World news today" };
    QTest::newRow("plain letters find accented ones")
        << news << QStringLiteral("cafe creme")
        << QStringList{ QString::fromUtf8(
               "NEWS|http://example.com/caf\xc3\xa9|Caf\xc3\xa9 cr\xc3\xa8me   [12/13/26]") };
    QTest::newRow("accented letters find plain ones")
        << Files{ { QStringLiteral("A.URL"), QByteArray("http://a/,Resume\r\n") } }
        << QString::fromUtf8("R\xc3\x89SUM\xc3\x89") << QStringList{ "A|http://a/|Resume" };
    QTest::newRow("every word, in either part, any order")
        << news << QStringLiteral("news bbc world")
        << QStringList{ "NEWS|http://BBC.co.uk/News|World news today" };
    QTest::newRow("one word missing: nothing")
        << news << QStringLiteral("news zebra") << QStringList();
    QTest::newRow("the date stamp is text")
        << news << QStringLiteral("12/13")
        << QStringList{ QString::fromUtf8(
               "NEWS|http://example.com/caf\xc3\xa9|Caf\xc3\xa9 cr\xc3\xa8me   [12/13/26]") };
    QTest::newRow("no comma: all URL, the text is the URL")
        << news << QStringLiteral("nocomma")
        << QStringList{ "NEWS|http://nocomma.example/path|http://nocomma.example/path" };
    QTest::newRow("line starting with a comma is no entry")
        << news << QStringLiteral("starts") << QStringList();
    QTest::newRow("parts trimmed") << news << QStringLiteral("padded")
                                   << QStringList{ "NEWS|http://blanks.example/|padded text" };
    QTest::newRow("blank query finds nothing") << news << QStringLiteral("   ") << QStringList();
    QTest::newRow("no match across two entries")
        << Files{ { QStringLiteral("A.URL"), QByteArray("http://x/,abc\r\nhttp://y/,def\r\n") } }
        << QStringLiteral("cdef") << QStringList();
    QTest::newRow("no match across URL and text")
        << Files{ { QStringLiteral("A.URL"), QByteArray("http://x/ab,cd\r\n") } }
        << QStringLiteral("abcd") << QStringList();
    QTest::newRow("words may fall in different entries only together: none")
        << Files{ { QStringLiteral("A.URL"), QByteArray("http://x/,old\r\nhttp://y/,new\r\n") } }
        << QStringLiteral("old new") << QStringList();
    QTest::newRow("a lone CR ends a line, a lone LF does not") << Files{
        { QStringLiteral("A.URL"), QByteArray("http://x/,one\rhttp://y/,two\nthree\r\n") }
    } << QStringLiteral("three") << QStringList{ "A|http://y/|two\nthree" };
    QTest::newRow("characters outside the BMP and other scripts kept")
        << Files{ { QStringLiteral("A.URL"),
               QByteArray("http://e/\xce\xb1,Smile \xf0\x9f\x98\x80 "
                          "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\r\n") } }
        << QString::fromUtf8("\xce\xba\xce\xb1\xce\xbb\xce\xb7 \xf0\x9f\x98\x80")
        << QStringList{ QString::fromUtf8(
               "A|http://e/\xce\xb1|Smile \xf0\x9f\x98\x80 \xce\x9a\xce\xb1\xce\xbb\xce\xb7") };
    QTest::newRow("long texts, ASCII runs of every length between other letters")
        << Files{ { QStringLiteral("A.URL"),
               QByteArray("http://Z\xc3\xbcrich.example/ABCDEFGHIJ\xc3\x84K,"
                          "Z\xc3\xbcRICH abcdefghIJKLMNOPqrstuVWXYZ \xc3\x84rger 12345678 "
                          "\xe2\x82\xac"
                          "7 \xf0\x9f\x98\x80"
                          "ABC\r\n") } }
        << QStringLiteral("zurich.example/abcdefghijak abcdefghijklmnopqrstuvwxyz arger 7 abc")
        << QStringList{ QString::fromUtf8(
               "A|http://Z\xc3\xbcrich.example/ABCDEFGHIJ\xc3\x84K|Z\xc3\xbcRICH "
               "abcdefghIJKLMNOPqrstuVWXYZ \xc3\x84rger 12345678 \xe2\x82\xac"
               "7 "
               "\xf0\x9f\x98\x80"
               "ABC") };
    QTest::newRow("Windows-1252 file")
        << Files{ { QStringLiteral("OLD.URL"), QByteArray("http://w/,Caf\xe9\r\n") } }
        << QStringLiteral("cafe") << QStringList{ QString::fromUtf8("OLD|http://w/|Caf\xc3\xa9") };
    QTest::newRow("the decoded URL is searched")
        << Files{ { QStringLiteral("A.URL"),
               QByteArray("https://en.example.org/wiki/Caf%C3%A9_au_lait,Coffee\r\n") } }
        << QString::fromUtf8("caf\u00e9_au")
        << QStringList{ "A|https://en.example.org/wiki/Caf%C3%A9_au_lait|Coffee" };
    QTest::newRow("plain letters find a decoded accented URL")
        << Files{ { QStringLiteral("A.URL"),
               QByteArray("https://en.example.org/wiki/Caf%C3%A9_au_lait,Coffee\r\n") } }
        << QStringLiteral("cafe_au_lait")
        << QStringList{ "A|https://en.example.org/wiki/Caf%C3%A9_au_lait|Coffee" };
    QTest::newRow("the escaped URL is searched too")
        << Files{ { QStringLiteral("A.URL"),
               QByteArray("https://en.example.org/wiki/Caf%C3%A9_au_lait,Coffee\r\n") } }
        << QStringLiteral("%c3%a9")
        << QStringList{ "A|https://en.example.org/wiki/Caf%C3%A9_au_lait|Coffee" };
    QTest::newRow("LF-only file") << Files{
        { QStringLiteral("A.URL"), QByteArray("a,Alpha\nb,Beta\n") }
    } << QStringLiteral("beta") << QStringList{ "A|b|Beta" };
    QTest::newRow("byte-order mark not part of the first URL")
        << Files{ { QStringLiteral("A.URL"), QByteArray("\xef\xbb\xbfhttp://a/,Alpha\r\n") } }
        << QStringLiteral("alpha") << QStringList{ "A|http://a/|Alpha" };
    QTest::newRow("files in list order, entries in file order; lower-case file names too")
        << Files{ { QStringLiteral("zoo.url"), QByteArray("http://z/,link\r\n") },
               { QStringLiteral("Alpha.URL"),
                   QByteArray("http://a1/,link\r\nhttp://a2/,link\r\n") },
               { QStringLiteral("notes.txt"), QByteArray("http://t/,link\r\n") },
               { QStringLiteral("REMOVED/OLD.URL"), QByteArray("http://r/,link\r\n") } }
        << QStringLiteral("link")
        << QStringList{ "Alpha|http://a1/|link", "Alpha|http://a2/|link", "zoo|http://z/|link" };
}

void TestLinkIndex::find()
{
    QFETCH(Files, files);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/DATA/");
    QDir().mkpath(data + QStringLiteral("REMOVED"));
    for (const auto &file : files)
        Write(data + file.first, file.second);
    LinkIndex index;
    index.refresh(data);
    QCOMPARE(Found(index, query), expected);
}

void TestLinkIndex::wordFoundAtEveryPlace_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("one letter") << QStringLiteral("q");
    QTest::newRow("two letters") << QStringLiteral("qk");
    QTest::newRow("three letters") << QStringLiteral("qkq");
    QTest::newRow("longer than sixteen") << QStringLiteral("qkwertyuiopasdfghjz");
}

// The word at every place of texts of every length up to 40 letters, and near misses (its
// first and last letters in place with another between, alone and just before the word,
// or its end cut off): exactly the texts that hold it are found, wherever it lies.
void TestLinkIndex::wordFoundAtEveryPlace()
{
    QFETCH(QString, word);
    QStringList texts;
    for (int length = 0; length <= 40; ++length) {
        for (int at = 0; at <= length; ++at) {
            const QString before(at, QLatin1Char('x'));
            const QString after(length - at, QLatin1Char('x'));
            texts << before + word + after;
            if (word.size() > 2) {
                QString other = word;
                other[word.size() / 2] = QLatin1Char('x');
                texts << before + other + after << before + other + word + after;
            }
            texts << before + word.chopped(1) + after;
        }
    }
    QByteArray content;
    QStringList expected;
    for (int i = 0; i < texts.size(); ++i) {
        const QString url = QStringLiteral("http://h/%1").arg(i);
        content += (url + QLatin1Char(',') + texts[i] + QStringLiteral("\r\n")).toUtf8();
        if (texts[i].contains(word))
            expected << QStringLiteral("A|") + url + QLatin1Char('|') + texts[i];
    }
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    Write(data + QStringLiteral("A.URL"), content);
    LinkIndex index;
    index.refresh(data);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(Found(index, word), expected);
    QCOMPARE(Found(index, word.toUpper()), expected);
}

void TestLinkIndex::typingOnGivesTheSameHits_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("letter by letter") << QStringList{ "n", "ne", "new", "news", "news ", "news w" };
    QTest::newRow("back and on") << QStringList{ "news", "new", "ne", "nex", "ne" };
    QTest::newRow("a second word") << QStringList{ "cafe", "cafe r", "cafe re", "caf re" };
    QTest::newRow("words replaced") << QStringList{ "world", "sport", "w" };
    QTest::newRow("from nothing") << QStringList{ "", " ", "s", "" };
}

void TestLinkIndex::typingOnGivesTheSameHits()
{
    QFETCH(QStringList, typed);
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    Write(data + QStringLiteral("A.URL"),
        "http://news.example/,World news\r\nhttp://cafe.example/,Caf\xc3\xa9 reviews\r\n"
        "http://nexus.example/,next\r\nhttp://sport.example/,Sport news world\r\n");
    Write(data + QStringLiteral("B.URL"), "http://w/,newsreel cafe\r\n");
    LinkIndex index;
    index.refresh(data);
    QString earlier;
    std::vector<LinkIndex::Hit> hits;
    for (const QString &query : typed) {
        index.find(query, earlier, hits);
        const std::vector<LinkIndex::Hit> fresh = index.find(query);
        QCOMPARE(hits.size(), fresh.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            QCOMPARE(hits[i].file, fresh[i].file);
            QCOMPARE(hits[i].entry, fresh[i].entry);
        }
        earlier = query;
    }
}

void TestLinkIndex::duplicateKey_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("trailing slash") << "http://example.com/"
                                    << "http://example.com" << true;
    QTest::newRow("trailing slash of a path") << "http://example.com/a/"
                                              << "http://example.com/a" << true;
    QTest::newRow("only one trailing slash") << "http://example.com/a//"
                                             << "http://example.com/a" << false;
    QTest::newRow("scheme and host case") << "HTTP://Example.COM/x"
                                          << "http://example.com/x" << true;
    QTest::newRow("www. of the host") << "http://www.example.com/x"
                                      << "http://example.com/x" << true;
    QTest::newRow("WWW. in capitals") << "https://WWW.Example.com"
                                      << "https://example.com/" << true;
    QTest::newRow("path case kept") << "http://example.com/Path"
                                    << "http://example.com/path" << false;
    QTest::newRow("query case kept") << "http://e.com/?q=A"
                                     << "http://e.com/?q=a" << false;
    QTest::newRow("http and https alike") << "https://example.com/"
                                          << "http://example.com/" << true;
    QTest::newRow("other schemes differ") << "ftp://example.com/"
                                          << "http://example.com/" << false;
    QTest::newRow("non-ASCII escaped or not")
        << "https://en.example.org/wiki/Caf%C3%A9_au_lait"
        << QString::fromUtf8("http://en.example.org/wiki/Caf\u00e9_au_lait") << true;
    QTest::newRow("escapes in small letters") << "http://e.org/caf%c3%a9"
                                              << "http://e.org/caf%C3%A9" << true;
    QTest::newRow("escaped unreserved characters") << "http://e.org/%7Euser/%41-%5F"
                                                   << "http://e.org/~user/A-_" << true;
    QTest::newRow("escaped reserved characters kept") << "http://e.org/a%2Fb"
                                                      << "http://e.org/a/b" << false;
    QTest::newRow("escaped query and fragment")
        << "http://e.org/?q=%C3%A9#%C3%A9" << QString::fromUtf8("http://e.org/?q=\u00e9#\u00e9")
        << true;
    QTest::newRow("host in IDN and Unicode form")
        << "http://xn--bcher-kva.example/x" << QString::fromUtf8("http://B\u00dcCHER.example/x")
        << true;
    QTest::newRow("comma and %2C")
        << "https://www.google.com/maps/@52.5200,13.4050,14z"
        << "https://www.google.com/maps/@52.5200%2C13.4050%2C14z" << true;
    QTest::newRow("www elsewhere kept") << "http://example.com/www.x"
                                        << "http://example.com/x" << false;
    QTest::newRow("www not at the start of the host") << "http://shop.www.example.com"
                                                      << "http://shop.example.com" << false;
    QTest::newRow("user name case kept") << "ftp://Bob@Host.org/"
                                         << "ftp://bob@host.org/" << false;
    QTest::newRow("host after the user name") << "ftp://Bob@WWW.Host.org/"
                                              << "ftp://Bob@host.org" << true;
    QTest::newRow("port kept") << "http://example.com:8080/"
                               << "http://example.com/" << false;
    QTest::newRow("no scheme: case kept") << "Example.com/"
                                          << "example.com" << false;
    QTest::newRow("no scheme: trailing slash") << "example.com/"
                                               << "example.com" << true;
    QTest::newRow("blanks around") << "  http://a.com/ "
                                   << "http://a.com" << true;
    QTest::newRow("fragment case kept") << "http://a.com/#Top"
                                        << "http://a.com/#top" << false;
}

void TestLinkIndex::duplicateKey()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(DuplicateKey(a) == DuplicateKey(b), same);
}

void TestLinkIndex::foldingInPiecesIsFoldingWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << QStringLiteral("Hello, World! [12/13/2026 10:20:30] ~^_`{|}");
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f\x01Z");
    QTest::newRow("accents, precomposed") << QString::fromUtf8("Caf\u00e9 CR\u00c8ME na\u00efve");
    QTest::newRow("accents, combining after an ASCII letter")
        << QString::fromUtf8("Cafe\u0301 cre\u0300me A\u030a\u0327");
    QTest::newRow("combining marks in another order")
        << QString::fromUtf8("a\u0327\u0301 a\u0301\u0327 q\u0323\u0307x");
    QTest::newRow("a mark at the start") << QString::fromUtf8("\u0301abc");
    QTest::newRow("sharp s, ligatures, full-width")
        << QString::fromUtf8("Stra\u00dfe \ufb01ne \uff21\uff42\uff43 \u2460");
    QTest::newRow("dotted I, final sigma")
        << QString::fromUtf8("\u0130stanbul \u0399\u03a3\u039f\u03a3 \u03bf\u03c2");
    QTest::newRow("Hangul and CJK") << QString::fromUtf8("\ud55c\uae00 Abc \u6f22\u5b57");
    QTest::newRow("outside the BMP") << QString::fromUtf8("A\U0001F600B \U0001D400x \U0001D167y");
    QTest::newRow("a lone surrogate")
        << (QStringLiteral("a") + QChar(0xd800) + QStringLiteral("B") + QChar(0xdc00));
    QTest::newRow("Windows-1252 letters and the euro")
        << QString::fromUtf8("\u20ac10 se\u00f1or M\u00fcnchen \u0152uvre \u2122");
}

// The index folds ASCII characters itself and passes only the rest to the full folding:
// the bytes must be those of folding the whole text.
void TestLinkIndex::foldingInPiecesIsFoldingWhole()
{
    QFETCH(QString, text);
    QByteArray pieces("kept ");
    AppendFolded(text, pieces);
    QCOMPARE(pieces, "kept " + FoldForSearch(text).toUtf8());
}

void TestLinkIndex::generatedTextsFoldAlike()
{
    // Characters that fold in every way: ASCII, accented and combining, compatibility
    // forms, case foldings to more than one letter, scripts with their own rules.
    const QString pool = QString::fromUtf8(
        "aZ09 ,.%/-_[]\t\u00e9\u00c9\u00df\u00ff\u0130\u0131\u0301\u0300\u0327\u0323\u0345"
        "\u03a3\u03c2\u0390\ufb01\ufb03\uff21\u2460\u1e9e\u212b\u2126\uac00\u1100\u1161\u6f22"
        "\u20ac\u0152\u00bd\u2002\u00a0");
    QList<QString> pieces;
    for (const QChar c : pool)
        pieces.append(QString(c));
    pieces << QString::fromUtf8("\U0001F600") << QString::fromUtf8("\U0001D400")
           << QString::fromUtf8("\U0001D167") << QString(QChar(0xdc00));
    QRandomGenerator random(29);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = random.bounded(12);
        for (int i = 0; i < length; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        QByteArray folded;
        AppendFolded(text, folded);
        QVERIFY2(folded == FoldForSearch(text).toUtf8(), qPrintable(text));
    }
}

void TestLinkIndex::plainUrlKeyIsTheParsedKey_data()
{
    QTest::addColumn<QString>("url");
    const char *const urls[] = {
        "http://example.com",
        "http://example.com/",
        "https://Example.COM/Path/To?Q=A&b=c#Frag",
        "HTTPS://WWW.Example.com/a/",
        "Http://www.example.com//",
        "http://www.com/x",
        "http://www/",
        "http://wwwx.example/",
        "http://a.b.c.d.e.f/a/./b/../c",
        "http://example.com?only=query",
        "http://example.com#only-fragment",
        "http://example.com/?",
        "http://example.com/#",
        "http://example.com/a#b#c",
        "http://example.com/a#b?c/d",
        "http://example.com/a?b?c#d",
        "http://example.com/a,b,c",
        "http://example.com/maps/@52.5,13.4,14z",
        "http://example.com/!$&()*+;=:@-._~",
        "http://example.com/'quoted'",
        "http://example.com/a b",
        "http://example.com/a\"b<c>d",
        "http://example.com/a\\b^c`d{e|f}g",
        "http://example.com/[x]",
        "http://example.com/caf%C3%A9",
        "http://example.com/caf%c3%a9",
        "http://example.com/%7Euser",
        "http://example.com/100%",
        "http://example.com/%zz",
        "http://example.com/caf\u00e9",
        "http://example.com:8080/",
        "http://example.com:/",
        "http://user@example.com/",
        "http://user:pass@example.com/",
        "http://127.0.0.1/",
        "http://127.1/",
        "http://0x7f.1/",
        "http://1.2.3.4a/",
        "http://example.123/",
        "http://[::1]/",
        "http://xn--bcher-kva.example/",
        "http://xn--zz.example/",
        "http://ab--cd.example/",
        "http://-a.example/",
        "http://a-.example/",
        "http://a.-b.example/",
        "http://a..example/",
        "http://.example/",
        "http://example./",
        "http://exa_mple.com/",
        "http://ex ample.com/",
        "http://B\u00fccher.example/",
        "http://\u0130stanbul.example/",
        "http:///path",
        "http://",
        "http:/example.com/",
        "http:example.com",
        "httpx://example.com/",
        "htt://example.com/",
        "ftp://example.com/",
        "https//example.com/",
        "  http://blanks.example/  ",
        "http://a/",
        "http://a1.b2/",
        "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example/",
        "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example/",
    };
    for (const char *url : urls)
        QTest::newRow(url) << QString::fromUtf8(url);
    const QString label(63, QLatin1Char('a'));
    QString longHost = label;
    while (longHost.size() < 260)
        longHost += QLatin1Char('.') + label.first(std::min<qsizetype>(63, 259 - longHost.size()));
    QTest::newRow("a host of 260 characters")
        << QStringLiteral("http://") + longHost + QStringLiteral("/");
    QTest::newRow("a host of 253 characters")
        << QStringLiteral("http://") + longHost.first(253) + QStringLiteral("/");
}

// Plain http URLs take a way of their own to their key: every one, and every near miss
// that must take the full parse instead, comes to the key of the full parse.
void TestLinkIndex::plainUrlKeyIsTheParsedKey()
{
    QFETCH(QString, url);
    QCOMPARE(DuplicateKey(url), DuplicateKeyByParsing(url));
}

void TestLinkIndex::generatedUrlsKeyAlike()
{
    const QStringList schemes
        = { "http://", "https://", "HTTP://", "hTTps://", "ftp://", "", "http:/", "http:" };
    const QStringList hostParts = { "a", "Z", "9", "www.", "WWW.", ".", "-", "--", "xn--", "_", ":",
        ":80", "@", "u@", "com", "0x", "127.0.0.1", "ex", "%41", "\u00e9", " ", "[" };
    const QStringList restParts
        = { "/", "//", "?", "#", ",", "a", "Z", "0", "-", ".", "..", "_", "~", "!", "$", "&", "'",
              "(", ")", "*", "+", ";", "=", ":", "@", "%", "%41", "%c3%a9", "%2F", "%zz", " ", "\"",
              "<", ">", "\\", "^", "`", "{", "|", "}", "[", "]", "\u00e9", "\t" };
    QRandomGenerator random(29);
    const auto pick
        = [&random](const QStringList &list) { return list[random.bounded(int(list.size()))]; };
    for (int round = 0; round < 20000; ++round) {
        QString url = pick(schemes);
        for (int i = 1 + random.bounded(6); i > 0; --i)
            url += pick(hostParts);
        for (int i = random.bounded(8); i > 0; --i)
            url += pick(restParts);
        QVERIFY2(DuplicateKey(url) == DuplicateKeyByParsing(url), qPrintable(url));
    }
}

void TestLinkIndex::duplicateHint_data()
{
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QString>("hint");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{ "NEWS" } << "Already filed in NEWS";
    QTest::newRow("two") << QStringList{ "NEWS", "SPORT" } << "Already filed in NEWS, SPORT";
    QTest::newRow("three") << QStringList{ "A", "B", "C" } << "Already filed in A, B, C";
    QTest::newRow("five") << QStringList{ "A", "B", "C", "D", "E" }
                          << "Already filed in A, B, C and 2 more";
}

void TestLinkIndex::duplicateHint()
{
    QFETCH(QStringList, subjects);
    QFETCH(QString, hint);
    QCOMPARE(DuplicateHint(subjects), hint);
}

void TestLinkIndex::subjectsHolding()
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    Write(data + QStringLiteral("SPORT.URL"),
        "http://other.org/,x\r\nHTTP://WWW.Example.com/a/,Twice\r\nhttp://example.com/a,again\r\n");
    Write(data + QStringLiteral("NEWS.URL"), "http://example.com/a,A\r\n");
    Write(data + QStringLiteral("TRAVEL.URL"), "http://example.com/A,other path\r\n");
    Write(data + QStringLiteral("EMPTY.URL"), "");
    LinkIndex index;
    index.refresh(data);
    QCOMPARE(index.subjectsHolding(u"http://www.example.com/a"), (QStringList{ "NEWS", "SPORT" }));
    QCOMPARE(index.subjectsHolding(u"http://example.com/A/"), QStringList{ "TRAVEL" });
    QCOMPARE(index.subjectsHolding(u"http://nowhere.example/"), QStringList());
    QCOMPARE(index.subjectsHolding(u""), QStringList());
}

// The "Already filed" line reads every subject file by the same rules: a file written by a
// Linux program (LF line ends) and one with a byte-order mark hold their URLs too, the
// first one included.
void TestLinkIndex::subjectsHoldingInLfAndBomFiles()
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    Write(data + QStringLiteral("LINUX.URL"), "a,Alpha\nhttp://b.example/,Beta\n");
    Write(data + QStringLiteral("MARKED.URL"), "\xef\xbb\xbfhttp://b.example/,Beta\r\n");
    LinkIndex index;
    index.refresh(data);
    QCOMPARE(index.subjectsHolding(u"https://B.example"), (QStringList{ "LINUX", "MARKED" }));
    QCOMPARE(index.subjectsHolding(u"a"), QStringList{ "LINUX" });
}

void TestLinkIndex::readsAgainOnlyWhatChanged()
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    const QString news = data + QStringLiteral("NEWS.URL");
    const QString sport = data + QStringLiteral("SPORT.URL");
    Write(news, "http://n/,alpha\r\n");
    Write(sport, "http://s/,beta\r\n");
    LinkIndex index;
    index.refresh(data);
    QCOMPARE(index.filesRead(), 2);
    index.refresh(data);
    QCOMPARE(index.filesRead(), 2);

    // A capture meanwhile: the file grows.
    Write(news, "http://n/,alpha\r\nhttp://n2/,gamma\r\n\r\n");
    index.refresh(data);
    QCOMPARE(index.filesRead(), 3);
    QCOMPARE(Found(index, QStringLiteral("gamma")), QStringList{ "NEWS|http://n2/|gamma" });

    // Same size, another time: edited by hand.
    Write(sport, "http://s/,delta\r\n");
    struct timespec times[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(sport).constData(), times, 0), 0);
    index.refresh(data);
    QCOMPARE(index.filesRead(), 4);
    QCOMPARE(Found(index, QStringLiteral("beta")), QStringList());
    QCOMPARE(Found(index, QStringLiteral("delta")), QStringList{ "SPORT|http://s/|delta" });

    // Gone and new files.
    QVERIFY(QFile::remove(news));
    Write(data + QStringLiteral("ART.URL"), "http://a/,alpha art\r\n");
    index.refresh(data);
    QCOMPARE(index.filesRead(), 5);
    QCOMPARE(Found(index, QStringLiteral("alpha")), QStringList{ "ART|http://a/|alpha art" });
    QCOMPARE(index.fileCount(), 2);
    QCOMPARE(index.entryCount(), 2);

    // Another data directory: nothing of the old one stays.
    QTemporaryDir other;
    index.refresh(other.path() + QLatin1Char('/'));
    QCOMPARE(index.fileCount(), 0);
    QCOMPARE(Found(index, QStringLiteral("alpha")), QStringList());
}

// Many files read at once: every file's entries are
// there, each under its own subject, in list order; a second refresh reads only the one
// that changed.
void TestLinkIndex::manyFilesReadTogether()
{
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        QByteArray content;
        for (int e = 0; e < 3; ++e) {
            const QString url = QStringLiteral("http://%1.example/%2").arg(i).arg(e);
            const QString text = QStringLiteral("shared %1 entry %2").arg(name).arg(e);
            content += (url + QLatin1Char(',') + text + QStringLiteral("\r\n")).toUtf8();
            expected << name + QLatin1Char('|') + url + QLatin1Char('|') + text;
        }
        Write(data + name + QStringLiteral(".URL"), content);
    }
    LinkIndex index;
    index.refresh(data);
    QCOMPARE(index.filesRead(), 200);
    QCOMPARE(Found(index, QStringLiteral("shared")), expected);
    Write(data + QStringLiteral("S123.URL"), "http://new/,changed\r\n");
    index.refresh(data);
    QCOMPARE(index.filesRead(), 201);
    QCOMPARE(Found(index, QStringLiteral("changed")), QStringList{ "S123|http://new/|changed" });
    QCOMPARE(index.entryCount(), 199 * 3 + 1);
}

void TestLinkIndex::unreadableFileIsLeftOut()
{
    if (geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    const QString data = dir.path() + QLatin1Char('/');
    Write(data + QStringLiteral("LOCKED.URL"), "http://l/,word\r\n");
    Write(data + QStringLiteral("OPEN.URL"), "http://o/,word\r\n");
    QVERIFY(QFile::setPermissions(data + QStringLiteral("LOCKED.URL"), QFileDevice::Permissions()));
    LinkIndex index;
    index.refresh(data);
    QCOMPARE(Found(index, QStringLiteral("word")), QStringList{ "OPEN|http://o/|word" });
}

// Reading a new index behind the windows: ready comes once it is done, a second window
// meanwhile waits for the same reading, and from then on the index is kept and brought up
// to date at once.
void TestLinkIndex::updateReadsInTheBackground()
{
    QTemporaryDir dir;
    AppState state;
    state.dataDirectory = dir.path() + QLatin1Char('/');
    Write(state.dataDirectory + QStringLiteral("A.URL"), "http://a/,alpha\r\n");
    Write(state.dataDirectory + QStringLiteral("B.URL"), "http://b/,beta\r\n");
    QObject window;
    int first = 0, second = 0;
    UpdateLinkIndex(
        state, &window, [&] { ++first; }, 0);
    UpdateLinkIndex(
        state, &window, [&] { ++second; }, 0);
    QCOMPARE(first + second, 0);
    QTRY_COMPARE(first, 1);
    QCOMPARE(second, 1);
    QVERIFY(state.linkIndex);
    QCOMPARE(state.linkIndex->filesRead(), 2); // read once for both
    QCOMPARE(Found(*state.linkIndex, QStringLiteral("beta")), QStringList{ "B|http://b/|beta" });

    Write(state.dataDirectory + QStringLiteral("C.URL"), "http://c/,gamma\r\n");
    UpdateLinkIndex(
        state, &window, [&] { ++first; }, 0);
    QCOMPARE(first, 2);
    QCOMPARE(state.linkIndex->filesRead(), 3);
    QCOMPARE(Found(*state.linkIndex, QStringLiteral("gamma")), QStringList{ "C|http://c/|gamma" });
}

void TestLinkIndex::updateForAWindowGoneMeanwhile()
{
    QTemporaryDir dir;
    AppState state;
    state.dataDirectory = dir.path() + QLatin1Char('/');
    Write(state.dataDirectory + QStringLiteral("A.URL"), "http://a/,alpha\r\n");
    bool called = false;
    auto window = std::make_unique<QObject>();
    UpdateLinkIndex(
        state, window.get(), [&] { called = true; }, 0);
    window.reset();
    QTRY_VERIFY(state.linkIndex);
    QCoreApplication::processEvents();
    QVERIFY(!called);
    // The index read is kept for the next window all the same.
    QCOMPARE(Found(*state.linkIndex, QStringLiteral("alpha")), QStringList{ "A|http://a/|alpha" });
}

void TestLinkIndex::updateFollowsAChangedDataDirectory()
{
    QTemporaryDir first, second;
    Write(first.path() + QStringLiteral("/A.URL"), "http://a/,alpha\r\n");
    Write(second.path() + QStringLiteral("/B.URL"), "http://b/,beta\r\n");
    AppState state;
    state.dataDirectory = first.path() + QLatin1Char('/');
    QObject window, later;
    bool called = false, laterCalled = false;
    UpdateLinkIndex(
        state, &window, [&] { called = true; }, 0);
    state.dataDirectory = second.path() + QLatin1Char('/');
    // A window opened after the change, while the first folder is still being read: both
    // come to the second folder's links.
    UpdateLinkIndex(
        state, &later, [&] { laterCalled = true; }, 0);
    QTRY_VERIFY(called);
    QTRY_VERIFY(laterCalled);
    QCOMPARE(state.linkIndex->directory(), state.dataDirectory);
    QCOMPARE(Found(*state.linkIndex, QStringLiteral("beta")), QStringList{ "B|http://b/|beta" });
    QCOMPARE(Found(*state.linkIndex, QStringLiteral("alpha")), QStringList());
}

QTEST_GUILESS_MAIN(TestLinkIndex)
#include "tst_linkindex.moc"
