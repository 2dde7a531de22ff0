// Times how long a subject file written into the data directory by another program takes
// to show in the open subject file list window: the watcher's news, the collection's
// deliberate wait (SubjectCollection::DefaultDelay), its look at the folder, the window's
// refresh. The window's event loop sleeps meanwhile, as in the program.
//
//   collectionbench [files already there] [rounds]    (run with QT_QPA_PLATFORM=offscreen)
//
// Prints the median, the fastest and the slowest of the rounds, in milliseconds.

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
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    std::sort(times.begin(), times.end());
    std::printf("file appears -> list window shows it (%d files there, %d rounds, deliberate "
                "wait %d ms): median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
        existing, rounds, SubjectCollection::DefaultDelay, times[times.size() / 2], times.front(),
        times.back());
    state.collection = nullptr;
    return 0;
}
