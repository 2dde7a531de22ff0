// The network features' figures, measured on this machine only (127.0.0.1):
//
//   webbench paint on|off   time to the capture dialog's first paint, with the page title
//                           suggestion on or off (the process ends at that paint: time
//                           two runs of it against each other, whole process)
//   webbench check N        checks N links against a server of its own (a second copy of
//                           this program, "webbench serve"); prints the wall time
//   webbench serve          that server: prints its port, serves /link/N until ended
//
// Build it in a Release tree; bench/web-bench.sh runs the three.

#include "capture/capturedialog.h"
#include "common/appstate.h"
#include "consoleuserinterface.h"
#include "localhttpserver.h"
#include "web/linkcheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    QElapsedTimer clock;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            std::printf("first paint after %.2f ms\n", double(clock.nsecsElapsed()) / 1e6);
            // The process ends at the first paint: what the dialog does after it (the
            // title's fetch starts then) is not part of the figure.
            qApp->removeEventFilter(this);
            QCoreApplication::exit(0);
        }
        return false;
    }
};

int Paint(bool suggest)
{
    QTemporaryDir dir;
    AppState state;
    state.dataDirectory = dir.path() + QStringLiteral("/");
    QFile file(state.dataDirectory + QStringLiteral("NEWS.URL"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("http://old.example/,Old\r\n");
    file.close();
    state.currentFileName = file.fileName();
    // Nothing listens there: the request, when there is one, goes nowhere.
    state.captureUrl = QStringLiteral("http://127.0.0.1:9/page");
    state.suggestPageTitle = suggest ? -1 : 0;
    ConsoleUserInterface ui;
    FirstPaint paint;
    paint.clock.start();
    qApp->installEventFilter(&paint);
    CaptureDialog dialog(state, ui);
    dialog.show();
    return qApp->exec();
}

int Serve()
{
    LocalHttpServer server;
    if (!server.listen())
        return 1;
    for (int i = 0; i < 5000; ++i) {
        LocalHttpServer::Response r = LocalHttpServer::Page("<title>Link</title>");
        r.delayMs = 20;
        if (i % 10 == 3)
            r.status = 404;
        server.route("/link/" + QByteArray::number(i), r);
    }
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return qApp->exec();
}

int Check(int count)
{
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), { QStringLiteral("serve") });
    if (!server.waitForReadyRead(10000))
        return 1;
    const int port = server.readLine().trimmed().toInt();
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses.append(QStringLiteral("http://127.0.0.1:%1/link/%2").arg(port).arg(i));
    LinkChecker checker;
    int gone = 0;
    QObject::connect(&checker, &LinkChecker::checked,
        [&](const QString &, const LinkVerdict &v) { gone += v.state == LinkState::Gone; });
    QObject::connect(&checker, &LinkChecker::finished, qApp, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    checker.start(addresses);
    qApp->exec();
    std::printf("%d links checked in %.0f ms, %d gone\n", count, double(clock.elapsed()), gone);
    server.kill();
    server.waitForFinished();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ClearProxyVariables();
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("paint") && argc > 2)
        return Paint(qstrcmp(argv[2], "on") == 0);
    if (mode == QLatin1String("serve"))
        return Serve();
    if (mode == QLatin1String("check"))
        return Check(argc > 2 ? std::atoi(argv[2]) : 300);
    std::fprintf(stderr, "usage: webbench paint on|off | check N | serve\n");
    return 2;
}
