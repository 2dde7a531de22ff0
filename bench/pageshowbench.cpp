// How long the page creator takes to show a page in its text box, against building it:
// the real window, its real Text1, the handler's own ShowPageText. Prints the median of
// the runs for building (CreateHtmlPage), showing (ShowPageText and the paint that
// follows) and the whole create button (build, show, preview page written).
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
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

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

    std::vector<double> build, show, whole;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        text1->clear();
        Settle(&window);
        timer.start();
        const QString page = CreateHtmlPage(ui, state.currentFileName, PageOptions());
        build.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        ShowPageText(text1, page);
        Settle(&window);
        show.push_back(timer.nsecsElapsed() / 1e6);

        text1->clear();
        Settle(&window);
        timer.start();
        create->click();
        Settle(&window);
        whole.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double b = Median(build), s = Median(show);
    std::printf("build %.1f ms  show %.1f ms  show/build %.2f  create button %.1f ms\n", b, s,
        s / b, Median(whole));
    return ui.messages == 0 ? 0 : 1;
}
