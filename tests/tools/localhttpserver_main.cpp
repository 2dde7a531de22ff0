// The tests' HTTP server as a program of its own, for the end-to-end tests and the
// benchmarks: listens on 127.0.0.1, prints its port on the first line, serves until it is
// ended; each request's target follows on a line of its own. Paths: /page (a page titled "Local
// test page"), /browser (a page for a real browser, with a link to /other), /link/N for N below
// 1000 (every tenth gone, every tenth moved for good, the rest answering after a short delay).

#include "localhttpserver.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LocalHttpServer server;
    if (!server.listen())
        return 1;
    server.route("/page", LocalHttpServer::Page("<title>Local test page &amp; more</title>"));
    // For a real browser: a title with a character reference and a letter beyond ASCII, and
    // a link to file from the context menu.
    LocalHttpServer::Response browserPage
        = LocalHttpServer::Page("<meta charset=\"utf-8\"><title>Cr\xc3\xa8me &amp; Vorrel</title>");
    browserPage.body.replace("<p>Text</p>",
        "<p style=\"font-size:40px\"><a id=\"other\" href=\"/other\">Another page</a></p>");
    server.route("/browser", browserPage);
    server.route("/other", LocalHttpServer::Page("<title>Other</title>"));
    for (int i = 0; i < 1000; ++i) {
        const QByteArray path = "/link/" + QByteArray::number(i);
        LocalHttpServer::Response r = LocalHttpServer::Page("<title>Link</title>");
        r.delayMs = 20;
        if (i % 10 == 3) {
            r.status = 404;
        } else if (i % 10 == 7) {
            r.status = 301;
            r.headers.append({ QByteArray("Location"), "/moved/" + QByteArray::number(i) });
        }
        server.route(path, r);
    }
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    // Each request's target on a line of its own, for the tests to wait on.
    QObject::connect(&server, &LocalHttpServer::requested, [](const QByteArray &target) {
        std::printf("%s\n", target.constData());
        std::fflush(stdout);
    });
    return app.exec();
}
