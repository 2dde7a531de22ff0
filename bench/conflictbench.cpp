// How long the window's thread is held while many conflict copies arrive at once (a
// computer back after a long time away): 1,000 subjects, each with a copy of its own, all
// there when the collection first looks. A zero-interval timer stands in for the window:
// the longest gap between two of its ticks is the longest the window could not answer.
// Run once with the merge in steps (as the program does) and once as one step.
//
//   conflictbench [copies] [folder]     folder: where to make the data directory (TMPDIR)
//
// Prints the whole merge's time and the longest single step, in milliseconds.

#include "common/appstate.h"
#include "consoleuserinterface.h"
#include "subjects/collection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

void Lay(const QString &data, int copies)
{
    for (int i = 0; i < copies; ++i) {
        const QString name = QStringLiteral("SUBJECT%1").arg(i, 4, 10, QLatin1Char('0'));
        QFile subject(data + name + QStringLiteral(".URL"));
        QFile copy(data + name + QStringLiteral(".sync-conflict-20261214-032203-ABCDEFG.URL"));
        if (!subject.open(QIODevice::WriteOnly) || !copy.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write in %s\n", qPrintable(data));
            std::exit(1);
        }
        subject.write("http://example.com/a,A page on this computer\r\n");
        copy.write("http://example.com/a,A page on this computer\r\n"
                   "http://example.org/b,A page from the other computer\r\n");
    }
}

int CopiesLeft(const QString &data)
{
    return int(QDir(data).entryList({ QStringLiteral("*.sync-conflict-*") }, QDir::Files).size());
}

void Run(const QString &base, int copies, int slice, const char *label)
{
    QTemporaryDir tmp(base + QStringLiteral("/conflictbench-XXXXXX"));
    AppState state;
    state.dataDirectory = tmp.path() + QStringLiteral("/DATA/");
    QDir().mkpath(state.dataDirectory + QStringLiteral("REMOVED"));
    Lay(state.dataDirectory, copies);
    ConsoleUserInterface ui;
    SubjectCollection collection(state, ui);
    collection.setMergeSlice(slice);

    QElapsedTimer whole, sinceTick;
    qint64 longest = 0;
    int longSteps = 0; // steps over 100 ms
    QTimer window;
    window.setInterval(0);
    QObject::connect(&window, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.nsecsElapsed();
        longest = std::max(longest, gap);
        longSteps += gap > 100000000 ? 1 : 0;
        sinceTick.restart();
    });
    // Whether all are merged is looked at now and then, not at every tick: a listing of
    // the folder would weigh on the steps measured.
    QTimer done;
    done.setInterval(100);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (CopiesLeft(state.dataDirectory) == 0)
            QCoreApplication::quit();
        sinceTick.restart();
    });
    QTimer::singleShot(0, [&] {
        whole.start();
        sinceTick.start();
        window.start();
        done.start();
        collection.watchDataDirectory();
    });
    QCoreApplication::exec();
    std::printf("%-12s %5d copies: all merged in %7.1f ms, longest step %7.1f ms, %d steps over "
                "100 ms\n",
        label, copies, double(whole.nsecsElapsed()) / 1e6, double(longest) / 1e6, longSteps);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int copies = argc > 1 ? std::atoi(argv[1]) : 1000;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    Run(base, copies, SubjectCollection::DefaultMergeSlice, "in steps");
    Run(base, copies, INT_MAX, "one step");
    return 0;
}
