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
    void storableUrl_data();
    void storableUrl();

private:
    QString data(const QString &name) const { return m_state.dataDirectory + name; }
    FiledLink linkOf(const QString &subject, const QString &url);

    QTemporaryDir m_dir;
    AppState m_state;
    ScriptedUserInterface m_ui;
};

void TestDeadLinks::init()
{
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/DATA")));
    m_state = AppState();
    m_ui = ScriptedUserInterface();
    m_state.dataDirectory = m_dir.path() + QStringLiteral("/DATA/");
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
    QCOMPARE(Read(data(QStringLiteral("news.url"))), QByteArray("\r\n"));
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))).left(31),
        QByteArray("http://a.example/,A   [1/2/26]\r"));
    QVERIFY(Read(DeadLinksPath(m_state)).contains("http://twin.example/,Twin\r\n"));
}

void TestDeadLinks::replaceChangesOnlyChosenLines()
{
    const FiledLink b = linkOf(QStringLiteral("NEWS"), QStringLiteral("http://b.example/"));
    const FiledLink s = linkOf(QStringLiteral("SPORT"), QStringLiteral("http://s.example/"));
    const LinkChangeResult result = ReplaceLinkUrls(m_state, m_ui, { b, s },
        { QStringLiteral("https://b.example/new?x=1,2"), QStringLiteral("https://s.example/") });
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
    const LinkChangeResult result = RetireLinks(m_state, m_ui, { c, a });
    QCOMPARE(result.changed.size(), 2);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        QByteArray("  http://b.example/ , B, with comma\r\n"
                   ",not an entry\r\n"
                   "http://b.example/ , B, with comma\r\n"
                   "\r\n"));
    QCOMPARE(Read(DeadLinksPath(m_state)),
        QByteArray("\r\nhttp://c.example/,C\r\nhttp://a.example/,A   [1/2/26]\r\n\r\n"));
    // A second retirement adds to the same file.
    const FiledLink s = linkOf(QStringLiteral("SPORT"), QStringLiteral("http://s.example/"));
    QCOMPARE(RetireLinks(m_state, m_ui, { s }).changed.size(), 1);
    QCOMPARE(Read(DeadLinksPath(m_state)),
        QByteArray("http://c.example/,C\r\nhttp://a.example/,A   "
                   "[1/2/26]\r\nhttp://s.example/,S\r\n\r\n"));
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), QByteArray("\r\n"));
    QCOMPARE(m_ui.messages.size(), 0);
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
    QCOMPARE(RetireLinks(m_state, m_ui, { c }).changed.size(), 1);
    QCOMPARE(Read(data(QStringLiteral("NEWS.URL"))),
        QByteArray("http://new.example/,Added meanwhile\r\nhttp://a.example/,A edited\r\n"));
}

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
    QVERIFY(!QFile::exists(DeadLinksPath(m_state)));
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
    QVERIFY(QDir().mkpath(data(QStringLiteral("REMOVED"))));
    const QByteArray full = "http://old.example/," + QByteArray(31965, 'o') + "\r\n";
    Write(DeadLinksPath(m_state), full);
    const FiledLink s = linkOf(QStringLiteral("SPORT"), QStringLiteral("http://s.example/"));
    QCOMPARE(RetireLinks(m_state, m_ui, { s }).changed.size(), 1);
    QCOMPARE(Read(DeadLinksPath(m_state)), full);
    QCOMPARE(Read(DeadLinksPath(m_state, 2)), QByteArray("\r\nhttp://s.example/,S\r\n\r\n"));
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
    QTest::newRow("the dead links file") << "REMOVED/DEAD LINKS.URL"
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
    QVERIFY(QDir().mkpath(data(QStringLiteral("REMOVED"))));
    QFile::remove(data(link));
    QVERIFY(QFile::link(outside, data(link)));
    const QByteArray sport = Read(data(QStringLiteral("SPORT.URL")));
    const FiledLink filed = linkOf(subject, url);
    QCOMPARE(filed.url, url);

    const LinkChangeResult result = RetireLinks(m_state, m_ui, { filed });
    QVERIFY(result.changed.isEmpty());
    QCOMPARE(Read(outside), secret);
    QVERIFY(QFileInfo(data(link)).isSymLink());
    QCOMPARE(Read(data(QStringLiteral("SPORT.URL"))), sport);
    QCOMPARE(m_ui.messages.size(), 1);
    QVERIFY2(m_ui.lastMessage().text.contains(QStringLiteral("nothing was changed")),
        qPrintable(m_ui.lastMessage().text));
}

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

QTEST_GUILESS_MAIN(TestDeadLinks)
#include "tst_deadlinks.moc"
