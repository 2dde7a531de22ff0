// The link index behind Find Links and the capture dialog's "Already filed" line: what a
// search finds (reading rules, letter case, accents, several words), how URLs compare
// for duplicates, and that files changed on disk are read again and only those.

#include "common/appstate.h"
#include "filebytes.h"
#include "find/linkindex.h"
#include "find/linkindexupdate.h"

#include <QDir>
#include <QFile>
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
