// How long the page creator takes to show a page in its text box, against building it:
// the real window, its real Text1, the handler's own ShowPageText. Prints the median of
// the runs for building (CreateHtmlPage), showing (ShowPageText and the paint that
// follows) and the whole create button (build, show, preview page written), in wall
// time and in CPU time (user + system of the process), which says more on a busy machine.
//
//   pageshowbench <subject file> [runs]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "common/appstate.h"
#include "consoleuserinterface.h"
#include "pages/pagecreatorwindow.h"
#include "pages/pagegeneration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// CPU time of the whole process in ms: user and system, the page faults of fresh memory
// included.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A wall clock and a CPU clock started together.
struct Stopwatch {
    QElapsedTimer wall;
    double cpuStart = 0;
    void start()
    {
        cpuStart = CpuMs();
        wall.start();
    }
    void stop(std::vector<double> &wallMs, std::vector<double> &cpuMs) const
    {
        wallMs.push_back(wall.nsecsElapsed() / 1e6);
        cpuMs.push_back(CpuMs() - cpuStart);
    }
};

// Lets the window lay out and paint what it was given.
void Settle(QWidget *window)
{
    QCoreApplication::processEvents();
    window->repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pageshowbench <subject file> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir data;
    AppState state;
    state.dataDirectory = data.path() + QLatin1Char('/');
    state.currentFileName = QString::fromLocal8Bit(argv[1]);
    ConsoleUserInterface ui;

    PageCreatorWindow window(state, ui);
    window.show();
    Settle(&window);
    auto *text1 = window.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    auto *create = window.findChild<QPushButton *>(QStringLiteral("cmdCreatePage"));
    create->click(); // expanded from here on, as after any first page
    Settle(&window);

    std::vector<double> build, show, whole, buildCpu, showCpu, wholeCpu;
    Stopwatch watch;
    for (int i = 0; i < runs; ++i) {
        text1->clear();
        Settle(&window);
        watch.start();
        QString page = CreateHtmlPage(ui, state.currentFileName, PageOptions());
        watch.stop(build, buildCpu);
        watch.start();
        ShowPageText(text1, std::move(page)); // as the create button hands it over
        Settle(&window);
        watch.stop(show, showCpu);

        text1->clear();
        Settle(&window);
        watch.start();
        create->click();
        Settle(&window);
        watch.stop(whole, wholeCpu);
    }
    const double b = Median(build), s = Median(show), bc = Median(buildCpu), sc = Median(showCpu);
    std::printf("build %.1f ms  show %.1f ms  show/build %.2f  create button %.1f ms\n", b, s,
        s / b, Median(whole));
    std::printf("cpu: build %.1f ms  show %.1f ms  show/build %.2f  create button %.1f ms\n", bc,
        sc, sc / bc, Median(wholeCpu));
    return ui.messages == 0 ? 0 : 1;
}
