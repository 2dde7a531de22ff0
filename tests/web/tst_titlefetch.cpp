// The title fetch against a server of the test's own on 127.0.0.1: what gives a title,
// and every way a page gives none.

#include "localhttpserver.h"
#include "warningcatcher.h"
#include "web/titlefetch.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

using Response = LocalHttpServer::Response;

// The system proxy settings must not send the test's requests anywhere else.
Response Redirect(int status, const QByteArray &to)
{
    // Both headers are appended in this order, so Location comes first; the body repeats the
    // target as a plain link.
    Response r;
    r.status = status;
    r.headers.append({ "Location", to });
    r.headers.append({ QByteArray("Content-Type"), QByteArray("text/html") });
    r.body = "<a href=\"" + to + "\">Moved</a>";
    return r;
}

} // namespace

// Every test here runs against m_server, which listens once in initTestCase and keeps its routes
// for the rest of the run; later tests add routes of their own.
class TestTitleFetch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fetched_data();
    void fetched();
    void slowPageGivesUpAtTheLimit();
    void hugePageReadOnlyToTheLimit();
    void notAWebAddressSendsNothing();
    void cancelledFetchTellsNothing();
    void droppedFetchesLeaveNoWarning_data();
    void droppedFetchesLeaveNoWarning();
    void systemProxyIsUsed();

private:
    // Fetches the path with the limits; the title, or empty when none came.
    QString fetch(const QString &path, const TitleFetch::Limits &limits = {});

    // Shared by all tests, so a route added by one test stays for the next; its requests and
    // connections members show what a fetch really sent.
    LocalHttpServer m_server;
};

void TestTitleFetch::initTestCase()
{
    ClearProxyVariables();
    QVERIFY(m_server.listen());
    m_server.route("/plain", LocalHttpServer::Page("<title>Local page</title>"));
    m_server.route("/entities",
        LocalHttpServer::Page("<title>Tom &amp; Jerry &ndash; &#169; 2026 &quot;x&quot;</title>"));
    // The title is raw single-byte text, and its charset is named only in the Content-Type header;
    // it matches the expected row only when decoded with that charset.
    Response cyrillic = LocalHttpServer::Page(
        "<title>\xcf\xf0\xe8\xe2\xe5\xf2</title>", "text/html; charset=windows-1251");
    m_server.route("/charset-header", cyrillic);
    // Here the charset is named only in a meta tag inside the page, not in any header.
    m_server.route("/charset-meta",
        LocalHttpServer::Page("<meta charset=\"koi8-r\"><title>\xf0\xd2\xc9\xd7\xc5\xd4</title>"));
    m_server.route(
        "/og", LocalHttpServer::Page("<meta property=\"og:title\" content=\"Only graph\">"));
    // A page with neither a title nor an og:title, so the fetch has nothing to give.
    m_server.route("/untitled", LocalHttpServer::Page("<style>p{}</style>"));
    // The 404 and 500 routes carry a title in the body; a failing status must still give none.
    Response gone = LocalHttpServer::Page("<title>Not here</title>");
    gone.status = 404;
    m_server.route("/missing", gone);
    Response broken = LocalHttpServer::Page("<title>Server trouble</title>");
    broken.status = 500;
    m_server.route("/broken", broken);
    m_server.route("/text", LocalHttpServer::Page("<title>As text</title>", "text/plain"));
    Response untyped = LocalHttpServer::Page("<title>Untyped</title>");
    // Clearing the headers drops the Content-Type that Page sets, so this page has no type at all.
    untyped.headers.clear();
    m_server.route("/untyped", untyped);
    Response packed = LocalHttpServer::Page("<title>Packed page</title>");
    packed.gzip = true;
    m_server.route("/gzip", packed);
    // Two hops, a 301 and then a 302, end at /plain, whose title the row expects.
    m_server.route("/hop1", Redirect(301, "/hop2"));
    m_server.route("/hop2", Redirect(302, "/plain"));
    // Points at itself, so following it never ends; the fetch must give up without a title.
    m_server.route("/loop", Redirect(302, "/loop"));
    m_server.route("/to-file", Redirect(302, "file:///etc/hostname"));
    Response late = LocalHttpServer::Page("<title>Late</title>");
    // Answers 300 ms late, which the default limits still allow, since the row expects "Late".
    late.delayMs = 300;
    m_server.route("/late", late);
}

// Each call builds its own TitleFetch, so nothing carries over between rows. The two sentinel
// strings differ from every expected title, so a refused start or a hang fails the comparison
// instead of passing as an empty title.
QString TestTitleFetch::fetch(const QString &path, const TitleFetch::Limits &limits)
{
    TitleFetch fetch;
    fetch.setLimits(limits);
    QSignalSpy titles(&fetch, &TitleFetch::titleFound);
    QSignalSpy finished(&fetch, &TitleFetch::finished);
    if (!fetch.start(m_server.url(path)))
        return QStringLiteral("<not started>");
    if (!finished.wait(WaitLimitMs))
        return QStringLiteral("<never finished>");
    // Only the first titleFound counts, and its first argument is the title; finished without any
    // titleFound yields an empty QString.
    return titles.isEmpty() ? QString() : titles.first().first().toString();
}

void TestTitleFetch::fetched_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("title") << "/plain" << QStringLiteral("Local page");
    // Every entity must be decoded: &amp; to &, &ndash; to U+2013, &#169; to U+00A9 and &quot; to
    // a double quote.
    QTest::newRow("entities") << "/entities"
                              << QStringLiteral("Tom & Jerry \u2013 \u00a9 2026 \"x\"");
    // Both charset rows expect the same text from different bytes, because each page is encoded in
    // its own charset.
    QTest::newRow("charset in the header")
        << "/charset-header" << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
    QTest::newRow("charset in a meta")
        << "/charset-meta" << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
    QTest::newRow("og:title only") << "/og" << QStringLiteral("Only graph");
    QTest::newRow("gzip") << "/gzip" << QStringLiteral("Packed page");
    QTest::newRow("redirects followed") << "/hop1" << QStringLiteral("Local page");
    QTest::newRow("late but in time") << "/late" << QStringLiteral("Late");
    // From here on every row expects an empty string: the fetch finishes, but no title is emitted.
    QTest::newRow("no title") << "/untitled" << QString();
    QTest::newRow("404") << "/missing" << QString();
    QTest::newRow("500") << "/broken" << QString();
    QTest::newRow("not HTML") << "/text" << QString();
    QTest::newRow("no content type") << "/untyped" << QString();
    QTest::newRow("redirect loop") << "/loop" << QString();
    QTest::newRow("redirect to a file") << "/to-file" << QString();
}

void TestTitleFetch::fetched()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(fetch(path), title);
}

void TestTitleFetch::slowPageGivesUpAtTheLimit()
{
    // Headers at once, then the page trickles in, far slower than the limit allows.
    Response slow = LocalHttpServer::Page(QByteArray(8 * 1024, ' ') + "<title>Too slow</title>");
    // With pieces 200 ms apart, the 8 KB of padding takes far longer than the 600 ms limit, so the
    // fetch must stop before the title arrives.
    slow.dripMs = 200;
    m_server.route("/slow", slow);
    Response silent;
    silent.silent = true;
    m_server.route("/silent", silent);
    TitleFetch::Limits limits;
    limits.timeoutMs = 600;
    // Empty rather than "<never finished>": finished must still come when the limit cuts a fetch
    // short, for the dripping page and for the silent one.
    QCOMPARE(fetch(QStringLiteral("/slow"), limits), QString());
    QCOMPARE(fetch(QStringLiteral("/silent"), limits), QString());
}

void TestTitleFetch::hugePageReadOnlyToTheLimit()
{
    // A title at the top of a page of 3 MB is found; one after the limit is not looked
    // for.
    const QByteArray filler(3 * 1024 * 1024, 'x');
    Response top = LocalHttpServer::Page("<title>Huge page</title>");
    top.body += "<!-- " + filler + " -->";
    m_server.route("/huge", top);
    // This title follows about 600 KB of comment; with the default limits it must not be found, so
    // the read limit lies below that size.
    Response bottom = LocalHttpServer::Page(
        "<!-- " + QByteArray(600 * 1024, 'x') + " --><title>Far down</title>");
    m_server.route("/far-down", bottom);
    // Compressed, the 3 MB page is small on the wire; the title at its top must still come back,
    // although the decompressed page is far beyond the limit.
    Response packedBomb
        = LocalHttpServer::Page("<title>Packed huge</title><!-- " + filler + " -->");
    packedBomb.gzip = true;
    m_server.route("/packed-huge", packedBomb);
    QCOMPARE(fetch(QStringLiteral("/huge")), QStringLiteral("Huge page"));
    QCOMPARE(fetch(QStringLiteral("/far-down")), QString());
    QCOMPARE(fetch(QStringLiteral("/packed-huge")), QStringLiteral("Packed huge"));
}

void TestTitleFetch::notAWebAddressSendsNothing()
{
    // The connection count is taken first, so only connections made by these four attempts would
    // show.
    const int before = m_server.connections;
    TitleFetch fetch;
    QSignalSpy finished(&fetch, &TitleFetch::finished);
    // An ftp address, one with no scheme, a file URL and an empty string: start must refuse each
    // before anything is sent.
    for (const QString &address : { QStringLiteral("ftp://127.0.0.1:%1/").arg(m_server.port()),
             QStringLiteral("127.0.0.1:%1/plain").arg(m_server.port()),
             QStringLiteral("file:///etc/hostname"), QString() })
        QVERIFY(!fetch.start(address));
    // The short wait gives any connection opened by mistake time to reach the server before the
    // count is compared.
    QTest::qWait(100);
    QCOMPARE(m_server.connections, before);
    // A refused start emits no finished, unlike a started fetch that simply finds no title.
    QCOMPARE(finished.count(), 0);
}

void TestTitleFetch::cancelledFetchTellsNothing()
{
    TitleFetch fetch;
    QSignalSpy titles(&fetch, &TitleFetch::titleFound);
    QSignalSpy finished(&fetch, &TitleFetch::finished);
    QVERIFY(fetch.start(m_server.url(QStringLiteral("/late"))));
    // Waits until the server holds the /late request, so the cancel hits a fetch in flight; the
    // 600 ms wait then outlasts the 300 ms delay of its reply.
    QTRY_VERIFY(!m_server.requests.isEmpty() && m_server.requests.constLast().target == "/late");
    fetch.cancel();
    QTest::qWait(600);
    // After cancel neither signal may come, not even finished.
    QCOMPARE(titles.count(), 0);
    QCOMPARE(finished.count(), 0);
}

// Every way a fetch ends early: its reply is handled once, and Qt has nothing to warn
// about (it warns on stderr when a reply is given up twice).
void TestTitleFetch::droppedFetchesLeaveNoWarning_data()
{
    // Rows: cancel or delete at 0, 50 or 400 ms on each of five paths (2 × 3 × 5 = 30 rows), the
    // time limit on three slow paths, and five paths that end on their own.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("how"); // cancel, delete, limit, or none (it ends by itself)
    QTest::addColumn<int>("afterMs"); // how long after the request reached the server
    for (const char *how : { "cancel", "delete" }) {
        for (int afterMs : { 0, 50, 400 }) {
            // /late answers 300 ms late, so at 0 and 50 ms its reply is still on its way, and at
            // 400 ms it has come.
            for (const char *path : { "/late", "/drip", "/missing-drip", "/text-drip", "/plain" })
                QTest::addRow("%s %s after %d ms", how, path, afterMs) << path << how << afterMs;
        }
    }
    for (const char *path : { "/drip", "/late", "/missing-drip" })
        QTest::addRow("time limit %s", path) << path << "limit" << 0;
    // These rows neither cancel nor delete; the test only waits for the fetch to finish by itself.
    for (const char *path : { "/missing-drip", "/text-drip", "/missing", "/text", "/hop1" })
        QTest::addRow("refused %s", path) << path << "none" << 0;
}

void TestTitleFetch::droppedFetchesLeaveNoWarning()
{
    QFETCH(QString, path);
    QFETCH(QString, how);
    QFETCH(int, afterMs);
    // Pages that come slowly: headers at once, then the body in pieces.
    Response drip = LocalHttpServer::Page(QByteArray(16 * 1024, ' ') + "<title>Drip</title>");
    drip.dripMs = 60;
    m_server.route("/drip", drip);
    // Copies of drip that differ only in status or content type, so the fetch can decide from the
    // headers while body pieces are still coming.
    Response missing = drip;
    missing.status = 404;
    m_server.route("/missing-drip", missing);
    Response text = drip;
    text.headers = { { QByteArray("Content-Type"), QByteArray("text/plain") } };
    m_server.route("/text-drip", text);

    // Made before the fetch and read only after it is gone and the network has settled, so
    // warnings from every stage are caught.
    WarningCatcher catcher;
    {
        auto fetch = std::make_unique<TitleFetch>();
        TitleFetch::Limits limits;
        if (how == QLatin1String("limit"))
            limits.timeoutMs = 300;
        fetch->setLimits(limits);
        QSignalSpy finished(fetch.get(), &TitleFetch::finished);
        // Cleared just before start, so the wait below sees only this fetch's request.
        m_server.requests.clear();
        QVERIFY(fetch->start(m_server.url(path)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.requests.isEmpty(), WaitLimitMs);
        QTest::qWait(afterMs);
        // For "none" and "limit", finished.size() == 1 covers a finished that came before wait was
        // called, which wait would otherwise miss.
        if (how == QLatin1String("cancel"))
            fetch->cancel();
        else if (how == QLatin1String("delete"))
            fetch.reset();
        else
            QVERIFY(finished.wait(WaitLimitMs) || finished.size() == 1);
        // Whatever was on its way from the network arrives now.
        QTest::qWait(300);
    }
    // By now the fetch has been destroyed in every row; this wait lets pending events run before
    // the warnings are read.
    QTest::qWait(100);
    const QStringList warnings = catcher.caught();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void TestTitleFetch::systemProxyIsUsed()
{
    // A second server stands in for the proxy the system settings name: the request for
    // a page elsewhere reaches it, with the whole address, and nothing else is asked.
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.route("/proxied", LocalHttpServer::Page("<title>Through the proxy</title>"));
    // The proxy is named only in the environment, so the request reaches it only if the fetch
    // follows the system proxy settings.
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1/").arg(proxy.port()).toLatin1());
    TitleFetch fetch;
    QSignalSpy titles(&fetch, &TitleFetch::titleFound);
    QSignalSpy finished(&fetch, &TitleFetch::finished);
    // Names under .invalid never resolve, so a title can only come back through the proxy.
    QVERIFY(fetch.start(QStringLiteral("http://vorrel-test.invalid/proxied")));
    QVERIFY(finished.wait(WaitLimitMs));
    // Cleared right after the fetch and before the checks that follow, so later tests do not go
    // through the proxy.
    ClearProxyVariables();
    QCOMPARE(proxy.requests.size(), 1);
    // A request sent through a proxy carries the whole address as its target, not just the path.
    QCOMPARE(proxy.requests.first().target, QByteArray("http://vorrel-test.invalid/proxied"));
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first().first().toString(), QStringLiteral("Through the proxy"));
}

QTEST_GUILESS_MAIN(TestTitleFetch)
#include "tst_titlefetch.moc"
