// Times how long a subject file written into the data directory by another program takes
// to show in the open subject file list window: the watcher's news, the collection's
// deliberate wait (SubjectCollection::DefaultDelay), its look at the folder, the window's
// refresh. The window's event loop sleeps meanwhile, as in the program.
//
//   collectionbench [files already there] [rounds]    (run with QT_QPA_PLATFORM=offscreen)
//
// Prints the median, the fastest and the slowest of the rounds, in milliseconds, and the
// floor to hold them against: the system's news of a new file (inotify) and one read of
// the folder (readdir), plus the deliberate wait.
//
//   collectionbench idle [files already there] [seconds]
//
// The program's CPU time while one line is appended to one of the files every second,
// with the list window open, in milliseconds per minute.

#include "common/appstate.h"
#include "consoleuserinterface.h"
#include "subjects/collection.h"
#include "subjects/filelistwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuMs()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The least a program can do to learn of a new file and see the folder: inotify's news
// of it, then one readdir of the folder. Median of the rounds, in milliseconds.
double FloorMs(const QString &directory, int rounds)
{
    const int fd = inotify_init1(IN_CLOEXEC);
    const QByteArray native = QFile::encodeName(directory);
    inotify_add_watch(fd, native.constData(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QFile file(directory + QStringLiteral("FLOOR%1.URL").arg(round));
        if (file.open(QIODevice::WriteOnly))
            file.write("http://example.org/,Filed elsewhere\r\n");
        file.close();
        pollfd wait = { fd, POLLIN, 0 };
        poll(&wait, 1, 10000);
        char buffer[65536];
        if (read(fd, buffer, sizeof buffer) < 0)
            break;
        int entries = 0;
        if (DIR *dir = opendir(native.constData())) {
            while (readdir(dir))
                ++entries;
            closedir(dir);
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        QFile::remove(file.fileName());
    }
    close(fd);
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool idle = argc > 1 && qstrcmp(argv[1], "idle") == 0;
    if (idle) {
        --argc;
        ++argv;
    }
    const int existing = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir tmp;
    AppState state;
    state.dataDirectory = tmp.path() + QStringLiteral("/DATA/");
    QDir().mkpath(state.dataDirectory);
    for (int i = 0; i < existing; ++i) {
        QFile file(
            state.dataDirectory + QStringLiteral("SUBJECT%1.URL").arg(i, 4, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly))
            file.write("http://example.com/,An example\r\n");
    }
    ConsoleUserInterface ui;
    SubjectCollection collection(state, ui);
    state.collection = &collection;
    collection.watchDataDirectory();
    FileListWindow window(state, ui);
    window.show();
    auto *list = window.findChild<QListWidget *>(QStringLiteral("List1"));

    if (idle) {
        // Once the window is up and the folder seen: one line a second, for `rounds`
        // seconds.
        double start = 0;
        int appended = 0;
        QTimer::singleShot(1000, &window, [&] {
            start = CpuMs();
            auto *tick = new QTimer(&window);
            QObject::connect(tick, &QTimer::timeout, &window, [&, tick] {
                if (appended == rounds) {
                    tick->stop();
                    const double cpu = CpuMs() - start;
                    std::printf("CPU with one line appended a second (%d files there, %d s): "
                                "%.1f ms, %.1f ms a minute\n",
                        existing, rounds, cpu, cpu * 60 / rounds);
                    QApplication::quit();
                    return;
                }
                QFile file(state.dataDirectory + QStringLiteral("SUBJECT0000.URL"));
                if (file.open(QIODevice::Append))
                    file.write("http://example.net/,Appended\r\n");
                ++appended;
            });
            tick->start(1000);
        });
        QApplication::exec();
        state.collection = nullptr;
        return 0;
    }

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("NEW%1").arg(round);
        QElapsedTimer clock;
        QTimer poll;
        bool seen = false;
        // The check runs on every refresh of the list, not on a clock of its own.
        QObject::connect(&collection, &SubjectCollection::subjectsChanged, &poll, [&] {
            QTimer::singleShot(0, &poll, [&] {
                if (!seen && !list->findItems(name, Qt::MatchExactly).isEmpty()) {
                    seen = true;
                    times.push_back(double(clock.nsecsElapsed()) / 1e6);
                    QApplication::quit();
                }
            });
        });
        QTimer::singleShot(50, &poll, [&] {
            clock.start();
            QFile file(state.dataDirectory + name + QStringLiteral(".URL"));
            if (file.open(QIODevice::WriteOnly))
                file.write("http://example.org/,Filed elsewhere\r\n");
        });
        QTimer::singleShot(10000, &poll, [] { QApplication::quit(); });
        QApplication::exec();
        if (!seen) {
            std::printf("round %d: not shown within 10 s\n", round);
            return 1;
        }
    }
    const double floor = FloorMs(state.dataDirectory, rounds);
    std::sort(times.begin(), times.end());
    std::printf("floor (inotify news and one readdir, %d rounds): median %.2f ms; with the "
                "wait %.1f ms\n",
        rounds, floor, floor + SubjectCollection::DefaultDelay);
    std::printf("file appears -> list window shows it (%d files there, %d rounds, deliberate "
                "wait %d ms): median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
        existing, rounds, SubjectCollection::DefaultDelay, times[times.size() / 2], times.front(),
        times.back());
    std::printf("median / (floor + wait) = %.2f\n",
        times[times.size() / 2] / (floor + SubjectCollection::DefaultDelay));
    state.collection = nullptr;
    return 0;
}
