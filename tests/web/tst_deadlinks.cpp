// Replacing and retiring links in subject files: exactly the chosen lines change, as the
// file is on disk at that moment; retired lines are kept in REMOVED.

#include "common/appstate.h"
#include "filebytes.h"
#include "scripteduserinterface.h"
#include "web/deadlinks.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Every test starts from the data directory that init builds. It reads links with linkOf or
// ReadFiledLinks, changes them with ReplaceLinkUrls or RetireLinks, and compares the exact bytes
// left on disk and the messages recorded by m_ui.
class TestDeadLinks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readsEveryEntry();
    void caseTwinsAreTwoFiles();
    void replaceChangesOnlyChosenLines();
    void retireKeepsLinesInRemoved();
    void changedFileChangesOnlyChosenLines();
    void goneLineIsLeftAndTold();
    void fileTooLongIsNotWritten();
    void fullDeadLinksFileContinues();
    void nothingWrittenThroughALink_data();
    void nothingWrittenThroughALink();
    void retiredLinksNeverWrittenThroughALink_data();
    void retiredLinksNeverWrittenThroughALink();
    void unreadFilesGathered();
    void storableUrl_data();
    void storableUrl();

private:
    // Plain concatenation, which is right because init gives dataDirectory a trailing '/'.
    QString data(const QString &name) const { return m_state.dataDirectory + name; }
    // Returns the first link in the subject's file whose URL matches exactly; with no match it
    // warns and returns a default-constructed FiledLink.
    FiledLink linkOf(const QString &subject, const QString &url);

    QTemporaryDir m_dir;
    AppState m_state;
    ScriptedUserInterface m_ui;
};

// Runs before every test function, so no test sees another test's files, state or recorded
// messages.
void TestDeadLinks::init()
{
    QVERIFY(m_dir.isValid());
    // Removes the temporary directory itself as well; the mkpath below recreates both it and DATA.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/DATA")));
    m_state = AppState();
    m_ui = ScriptedUserInterface();
    m_state.dataDirectory = m_dir.path() + QStringLiteral("/DATA/");
    // CRLF lines chosen to cover edge cases: a URL with leading blanks and blanks before its
    // comma, a line that starts with a comma, an exact duplicate line and a trailing empty line.
    Write(data(QStringLiteral("NEWS.URL")),
        "http://a.example/,A   [1/2/26]\r\n"
        "  http://b.example/ , B, with comma\r\n"
        ",not an entry\r\n"
        "http://c.example/,C\r\n"
        "http://b.example/ , B, with comma\r\n"
        "\r\n");
    Write(data(QStringLiteral("SPORT.URL")), "http://s.example/,S\r\n");
}

FiledLink TestDeadLinks::linkOf(const QString &subject, const QString &url)
{
    for (const FiledLink &link :
        ReadFiledLinks(m_state, m_ui, { subject + QStringLiteral(".URL") })) {
        if (link.url == url)
            return link;
    }
    qWarning("no link %s", qPrintable(url));
    return {};
}

// The expected list shows how lines are read. The text after the first comma is trimmed but keeps
// its own commas. The comma-first line and the empty line give no entry, the duplicate gives two
// entries, and the subject is the file name without ".URL".
void TestDeadLinks::readsEveryEntry()
{
    const QList<FiledLink> links = ReadFiledLinks(
        m_state, m_ui, { QStringLiteral("NEWS.URL"), QStringLiteral("SPORT.URL") });
    QStringList urls;
    for (const FiledLink &link : links)
        urls.append(link.subject + QLatin1Char(' ') + link.url + QLatin1Char(' ') + link.text);
    QCOMPARE(urls,
        QStringList({ "NEWS http://a.example/ A   [1/2/26]", "NEWS http://b.example/ B, with comma",
            "NEWS http://c.example/ C", "NEWS http://b.example/ B, with comma",
            "SPORT http://s.example/ S" }));
}

// NEWS.URL and news.url are two subjects: each is read, changed and retired as itself.
void TestDeadLinks::caseTwinsAreTwoFiles()
{
    Write(data(QStringLiteral("news.url")), "http://twin.example/,Twin\r\n");
    const QList<FiledLink> links = ReadFiledLinks(m_state, m_ui, { QStringLiteral("news.url") });
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first().subject, QStringLiteral("news"));
    QCOMPARE(links.first().url, QStringLiteral("http://twin.example/"));
    const LinkChangeResult result = RetireLinks(m_state, m_ui, links);
    QCOMPARE(result.changed.size(), 1);
    // Retiring the only link leaves the twin with a single CRLF, and its upper-case twin is
    // untouched. The first 31 bytes checked are the 17-byte URL, the 13 bytes ",A   [1/2/26]" and
    // the '\r'.
    QCOMPARE(Read(data(QStringLiteral("news.url"))), QByteArray("\r\n"));
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))).left(31),
        QByteArray("http://a.example/,A   [1/2/26]\r"));
    // Each twin's retired links in a file of its own name.
    QCOMPARE(Read(DeadLinksPath(m_state, QStringLiteral("news.url"))),
        QByteArray("\r\nhttp://twin.example/,Twin\r\n\r\n"));
    QVERIFY(!QFile::exists(DeadLinksPath(m_state, QStringLiteral("NEWS.URL"))));
}

void TestDeadLinks::replaceChangesOnlyChosenLines()
{
    const FiledLink b = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://b.example/"));
    const FiledLink s = linkOf(QStringLiteral("SPORT"), QStringLiteral("http://s.example/"));
    const LinkChangeResult result = ReplaceLinkUrls(m_state, m_ui, { b, s },
        { QStringLiteral("https://b.example/new?x=1,2"), QStringLiteral("https://s.example/") });
    // One count per link, across the two files.
    QCOMPARE(result.changed.size(), 2);
    QCOMPARE(result.missing.size(), 0);
    // The first of the two equal lines; blanks and text around the URL stay.
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        QByteArray("http://a.example/,A   [1/2/26]\r\n"
                   "  https://b.example/new?x=1%2C2 , B, with comma\r\n"
                   ",not an entry\r\n"
                   "http://c.example/,C\r\n"
                   "http://b.example/ , B, with comma\r\n"
                   "\r\n"));
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), QByteArray("https://s.example/,S\r\n"));
    QCOMPARE(m_ui.messages.size(), 0);
}

void TestDeadLinks::retireKeepsLinesInRemoved()
{
    const FiledLink a = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://a.example/"));
    const FiledLink c = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://c.example/"));
    // The links are given as c then a; the dead-links file below keeps that order, not the order
    // of the lines in NEWS.URL.
    const LinkChangeResult result = RetireLinks(m_state, m_ui, { c, a });
    QCOMPARE(result.changed.size(), 2);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        QByteArray("  http://b.example/ , B, with comma\r\n"
                   ",not an entry\r\n"
                   "http://b.example/ , B, with comma\r\n"
                   "\r\n"));
    QCOMPARE(Read(data(QStringLiteral("REMOVED/DEAD LINKS/NEWS.URL"))),
        QByteArray("\r\nhttp://c.example/,C\r\nhttp://a.example/,A   [1/2/26]\r\n\r\n"));
    // Another subject's links go to a file of its own; more of NEWS's to NEWS's.
    const FiledLink s = linkOf(QStringLiteral("SPORT"), QStringLiteral("http://s.example/"));
    const FiledLink b = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://b.example/"));
    // One call retires links of two subjects. Each line is appended to its own subject's
    // dead-links file, and the retired b line appears there without its two leading blanks.
    QCOMPARE(RetireLinks(m_state, m_ui, { s, b }).changed.size(), 2);
    QCOMPARE(Read(data(QStringLiteral("REMOVED/DEAD LINKS/NEWS.URL"))),
        QByteArray("http://c.example/,C\r\nhttp://a.example/,A   "
                   "[1/2/26]\r\nhttp://b.example/ , B, with comma\r\n\r\n"));
    QCOMPARE(Read(data(QStringLiteral("REMOVED/DEAD LINKS/SPORT.URL"))),
        QByteArray("\r\nhttp://s.example/,S\r\n\r\n"));
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), QByteArray("\r\n"));
    QCOMPARE(m_ui.messages.size(), 0);
    // Copied back into the data directory, a file of retired links is a subject with them.
    QCOMPARE(DeadLinksPath(m_state, QStringLiteral("SPORT.URL")),
        data(QStringLiteral("REMOVED/DEAD LINKS/SPORT.URL")));
    QVERIFY(QFile::copy(DeadLinksPath(m_state, QStringLiteral("SPORT.URL")),
        data(QStringLiteral("SPORT AGAIN.URL"))));
    const QList<FiledLink> back
        = ReadFiledLinks(m_state, m_ui, { QStringLiteral("SPORT AGAIN.URL") });
    QCOMPARE(back.size(), 1);
    // The retired line reads back as the same entry, which shows that the dead-links file keeps
    // the subject-file format.
    QCOMPARE(back.first().line, s.line);
}

void TestDeadLinks::changedFileChangesOnlyChosenLines()
{
    // Read for the check, then changed on disk by someone else: lines added, moved and
    // edited. The chosen line is found where it is now; every other line stays as it is
    // now.
    const FiledLink c = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://c.example/"));
    Write(data(QStringLiteral("NEWS.URL")),
        "http://new.example/,Added meanwhile\r\n"
        "http://c.example/,C\r\n"
        "http://a.example/,A edited\r\n");
    // The retired line has moved from the fourth line to the second and is still found by its
    // content. The line added meanwhile and the edited a line survive exactly as they are now.
    QCOMPARE(RetireLinks(m_state, m_ui, { c }).changed.size(), 1);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        QByteArray("http://new.example/,Added meanwhile\r\nhttp://a.example/,A edited\r\n"));
}

// The a line's text changed after the read, so the line no longer matches. Replacing and retiring
// both count it as missing, leave the file byte for byte, and create no dead-links file.
void TestDeadLinks::goneLineIsLeftAndTold()
{
    const FiledLink a = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://a.example/"));
    const QByteArray now = "http://a.example/,A changed text\r\n";
    Write(data(QStringLiteral("NEWS.URL")), now);
    const LinkChangeResult replaced
        = ReplaceLinkUrls(m_state, m_ui, { a }, { QStringLiteral("https://a.example/") });
    QCOMPARE(replaced.changed.size(), 0);
    QCOMPARE(replaced.missing.size(), 1);
    const LinkChangeResult retired = RetireLinks(m_state, m_ui, { a });
    QCOMPARE(retired.missing.size(), 1);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), now);
    QVERIFY(!QFile::exists(DeadLinksPath(m_state, QStringLiteral("NEWS.URL"))));
}

void TestDeadLinks::fileTooLongIsNotWritten()
{
    // A longer address would make the file too long to load: nothing changes.
    const QByteArray filler = "http://f.example/," + QByteArray(31900, 'f') + "\r\n";
    Write(data(QStringLiteral("BIG.URL")), filler + "http://x.example/,X\r\n");
    const FiledLink x = linkOf(QStringLiteral("BIG"), QStringLiteral("http://x.example/"));
    const LinkChangeResult result = ReplaceLinkUrls(m_state, m_ui, { x },
        { QStringLiteral("http://x.example/") + QString(200, QLatin1Char('p')) });
    QCOMPARE(result.changed.size(), 0);
    QCOMPARE(result.missing.size(), 1);
    QCOMPARE(Read(data(QStringLiteral("BIG.URL"))), filler + "http://x.example/,X\r\n");
    QCOMPARE(m_ui.messages.size(), 1);
    QCOMPARE(m_ui.lastMessage().icon, UserInterface::Icon::Critical);
}

void TestDeadLinks::fullDeadLinksFileContinues()
{
    QVERIFY(QDir().mkpath(data(QStringLiteral("REMOVED/DEAD LINKS"))));
    const QByteArray full = "http://old.example/," + QByteArray(31965, 'o') + "\r\n";
    Write(DeadLinksPath(m_state, QStringLiteral("SPORT.URL")), full);
    const FiledLink s = linkOf(QStringLiteral("SPORT"), QStringLiteral("http://s.example/"));
    QCOMPARE(RetireLinks(m_state, m_ui, { s }).changed.size(), 1);
    QCOMPARE(Read(DeadLinksPath(m_state, QStringLiteral("SPORT.URL"))), full);
    QCOMPARE(Read(data(QStringLiteral("REMOVED/DEAD LINKS/SPORT 2.URL"))),
        QByteArray("\r\nhttp://s.example/,S\r\n\r\n"));
}

// A symbolic link on the way to the retired links' file, from a sync tool or anyone with
// write access to the data directory: the program writes nothing through it and nothing
// outside the data directory, and the links stay in their subject file.
void TestDeadLinks::retiredLinksNeverWrittenThroughALink_data()
{
    // One row for each place on the path to the dead-links file where a link can stand.
    QTest::addColumn<QString>("link"); // in the data directory
    QTest::addColumn<bool>("toFolder"); // the link names a folder, else a file
    QTest::newRow("REMOVED") << "REMOVED" << true;
    QTest::newRow("DEAD LINKS") << "REMOVED/DEAD LINKS" << true;
    QTest::newRow("the subject's file") << "REMOVED/DEAD LINKS/NEWS.URL" << false;
    QTest::newRow("the next file, when the first is full")
        << "REMOVED/DEAD LINKS/NEWS 2.URL" << false;
}

void TestDeadLinks::retiredLinksNeverWrittenThroughALink()
{
    QFETCH(QString, link);
    QFETCH(bool, toFolder);
    const QString outside = m_dir.path() + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(outside));
    const QByteArray precious = "# a file of the user's own\n";
    Write(outside + QStringLiteral("/NEWS.URL"), precious);
    Write(outside + QStringLiteral("/target"), precious);
    QVERIFY(QDir().mkpath(QFileInfo(data(link)).path()));
    // For the "NEWS 2.URL" row the first file is filled first, so retirement has to move on to the
    // linked second file.
    if (link.endsWith(QLatin1String("2.URL")))
        Write(data(QStringLiteral("REMOVED/DEAD LINKS/NEWS.URL")),
            "http://old.example/," + QByteArray(31965, 'o') + "\r\n");
    // The link points either at the outside folder, which already holds a NEWS.URL, or at a single
    // outside file.
    QVERIFY(QFile::link(toFolder ? outside : outside + QStringLiteral("/target"), data(link)));
    const QByteArray news = Read(data(QStringLiteral("NEWS.URL")));
    const FiledLink a = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://a.example/"));
    const LinkChangeResult result = RetireLinks(m_state, m_ui, { a });
    QCOMPARE(result.changed.size(), 0);
    QCOMPARE(result.missing.size(), 1);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))), news);
    QCOMPARE(Read(outside + QStringLiteral("/NEWS.URL")), precious);
    QCOMPARE(Read(outside + QStringLiteral("/target")), precious);
    // Nothing new may appear outside, including hidden files.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{ "NEWS.URL", "target" }));
    QCOMPARE(m_ui.messages.size(), 1);
    // The single message must name the linked path, so the user can see which entry stopped the
    // retirement.
    QVERIFY2(m_ui.lastMessage().text.contains(data(link)), qPrintable(m_ui.lastMessage().text));
}

void TestDeadLinks::unreadFilesGathered()
{
    // Asked to gather, the reading shows nothing: the files left out are named, each with
    // its reason; the others are read.
    Write(data(QStringLiteral("BIG.URL")), QByteArray(32001, 'b'));
    // This file is 31920 bytes and is read; the 32001-byte BIG.URL is not.
    Write(data(QStringLiteral("FITS.URL")), "http://f.example/," + QByteArray(31900, 'f') + "\r\n");
    QStringList unread;
    const QList<FiledLink> links = ReadFiledLinks(m_state, m_ui,
        { QStringLiteral("BIG.URL"), QStringLiteral("SPORT.URL"), QStringLiteral("FITS.URL") },
        &unread);
    QCOMPARE(links.size(), 2);
    QCOMPARE(unread.size(), 1);
    QVERIFY2(unread.first().startsWith(QStringLiteral("BIG: ")), qPrintable(unread.first()));
    QVERIFY2(unread.first().contains(QStringLiteral("too long")), qPrintable(unread.first()));
    QCOMPARE(m_ui.messages.size(), 0);
    // Without `unread`, the reading tells as it always does.
    QCOMPARE(ReadFiledLinks(m_state, m_ui, { QStringLiteral("BIG.URL") }).size(), 0);
    QCOMPARE(m_ui.messages.size(), 1);
}

// A link in the data folder (placed there by a sync tool, or by the user) is never
// written through by a retirement: the file it points to stays as it was.
void TestDeadLinks::nothingWrittenThroughALink_data()
{
    QTest::addColumn<QString>("link"); // the name in the data folder that is a link
    QTest::addColumn<QString>("subject"); // whose link is retired
    QTest::addColumn<QString>("url");
    QTest::newRow("the subject") << "NEWS.URL"
                                 << "NEWS"
                                 << "http://o.example/";
    QTest::newRow("the dead links file") << "REMOVED/DEAD LINKS/SPORT.URL"
                                         << "SPORT"
                                         << "http://s.example/";
}

void TestDeadLinks::nothingWrittenThroughALink()
{
    QFETCH(QString, link);
    QFETCH(QString, subject);
    QFETCH(QString, url);
    const QString outside = m_dir.path() + QStringLiteral("/outside.txt");
    const QByteArray secret = "http://o.example/,Outside\r\nexport PATH=~/bin:$PATH\r\n";
    Write(outside, secret);
    QVERIFY(QDir().mkpath(QFileInfo(data(link)).path()));
    // QFile::link does not replace an existing file, so the subject file is removed first; for the
    // dead-links row there is nothing to remove.
    QFile::remove(data(link));
    QVERIFY(QFile::link(outside, data(link)));
    const QByteArray sport = Read(data(QStringLiteral("SPORT.URL")));
    const FiledLink filed = linkOf(subject, url);
    QCOMPARE(filed.url, url);

    const LinkChangeResult result = RetireLinks(m_state, m_ui, { filed });
    QVERIFY(result.changed.isEmpty());
    QCOMPARE(Read(outside), secret);
    // The link must still be a link, not replaced by a regular file written in its place.
    QVERIFY(QFileInfo(data(link)).isSymLink());
    // For the dead-links row the link must stay in SPORT.URL, since retiring it failed.
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), sport);
    QCOMPARE(m_ui.messages.size(), 1);
    QVERIFY2(m_ui.lastMessage().text.contains(QStringLiteral("nothing was changed")),
        qPrintable(m_ui.lastMessage().text));
}

// Commas become %2C because the first comma of a line ends the URL. An empty result marks an
// address as not storable: one with a blank, a scheme other than the web's, or a line break.
void TestDeadLinks::storableUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "https://x.example/a"
                           << "https://x.example/a";
    QTest::newRow("comma") << "https://x.example/a,b"
                           << "https://x.example/a%2Cb";
    QTest::newRow("blank") << "https://x.example/a b"
                           << "";
    QTest::newRow("not web") << "javascript:alert(1)"
                             << "";
    QTest::newRow("line break") << "https://x.example/\r\nx"
                                << "";
}

void TestDeadLinks::storableUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, stored);
    QCOMPARE(StorableUrl(address), stored);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDeadLinks)
#include "tst_deadlinks.moc"
