// Times Find Links and the capture dialog's "Already filed" line on a data directory of
// generated subject files (find-bench.sh makes one: 1,000 files of 300 entries).
//
//   findbench <data directory> [build]     (run with QT_QPA_PLATFORM=offscreen)
//
// With "build" it times building the index only, for a profiler.
//
// With FINDBENCH_EACH set in the environment it also prints every keystroke's time.
//
// Prints: building the index (cold, that is a new index, with the files in the page
// cache), bringing it up to date when nothing changed, opening the window (and, with a
// new index read behind it, until its links can be searched), each
// keystroke's search (in the index alone and through the window), the index's memory
// against the files' size, and the capture dialog's time to its first paint with and
// without the line, and until the line is there.

#include "capture/capturedialog.h"
#include "common/appstate.h"
#include "find/findwindow.h"
#include "find/linkindex.h"
#include "subjects/datadirectory.h"
#include "ui/qtuserinterface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

double Ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The program's own CPU time: on a machine busy with other work, wall time says more
// about the neighbours than about the code.
double CpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall and CPU time of one piece of work.
struct Clock {
    QElapsedTimer wall;
    double cpu;
    Clock()
        : cpu(CpuMs())
    {
        wall.start();
    }
    double wallMs() const { return Ms(wall.nsecsElapsed()); }
    double cpuMs() const { return CpuMs() - cpu; }
};

struct Stats {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median()
    {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double max() const
    {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

double TimevalMs(const timeval &time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

long ResidentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// Time from making the dialog to its first paint, and to the line's text being final.
class PaintClock : public QObject {
public:
    QElapsedTimer clock;
    qint64 firstPaint = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && firstPaint < 0)
            firstPaint = clock.nsecsElapsed();
        return false;
    }
};

void TimeCaptureDialog(const char *label, AppState &state, UserInterface &ui, int runs)
{
    Stats paint, hint;
    for (int run = 0; run < runs; ++run) {
        if (state.linkIndex && run > 0)
            state.linkIndex->refresh(state.dataDirectory); // kept: as after an earlier capture
        PaintClock watch;
        watch.clock.start();
        CaptureDialog dialog(state, ui);
        dialog.installEventFilter(&watch);
        dialog.show();
        while (watch.firstPaint < 0)
            QCoreApplication::processEvents();
        paint.add(Ms(watch.firstPaint));
        auto *line = dialog.findChild<QLabel *>(QStringLiteral("lblAlreadyFiled"));
        if (state.linkIndex) {
            while (line->text().isEmpty() && watch.clock.elapsed() < 5000)
                QCoreApplication::processEvents();
            hint.add(Ms(watch.clock.nsecsElapsed()));
        }
    }
    std::printf("capture dialog, %-28s first paint median %7.2f ms max %7.2f ms", label,
        paint.median(), paint.max());
    if (!hint.values.empty())
        std::printf("; line shown median %7.2f ms max %7.2f ms", hint.median(), hint.max());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: findbench <data directory> [build]\n");
        return 2;
    }
    const QString data = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    qint64 bytes = 0;
    int files = 0;
    for (const QFileInfo &info :
        QDir(data).entryInfoList({ QStringLiteral("*.URL") }, QDir::Files)) {
        bytes += info.size();
        ++files;
    }
    std::printf("data: %d files, %.1f MB\n", files, double(bytes) / 1e6);

    // The index kept for the searches, made first so that the resident memory it adds is
    // not hidden in memory that earlier indexes gave back.
    const long before = ResidentKiB();
    LinkIndex index;
    index.refresh(data);
    const long after = ResidentKiB();

    // Building: a new index each run.
    // CPU time split into the program's own work and the kernel's, which is mostly handing
    // out the new index's memory page by page (the page faults).
    Stats build, buildCpu, buildUser, buildSystem, buildFaults;
    for (int run = 0; run < 5; ++run) {
        LinkIndex fresh;
        rusage before = {}, after = {};
        getrusage(RUSAGE_SELF, &before);
        const Clock t;
        fresh.refresh(data);
        build.add(t.wallMs());
        buildCpu.add(t.cpuMs());
        getrusage(RUSAGE_SELF, &after);
        buildUser.add(TimevalMs(after.ru_utime) - TimevalMs(before.ru_utime));
        buildSystem.add(TimevalMs(after.ru_stime) - TimevalMs(before.ru_stime));
        buildFaults.add(double(after.ru_minflt - before.ru_minflt));
    }
    std::printf("index build (new index): wall median %7.2f ms max %7.2f ms; CPU median %7.2f "
                "ms (user %7.2f, system %7.2f; %.0f page faults); %lld entries\n",
        build.median(), build.max(), buildCpu.median(), buildUser.median(), buildSystem.median(),
        buildFaults.median(), (long long)index.entryCount());
    if (argc > 2 && qstrcmp(argv[2], "build") == 0)
        return 0;
    Stats warm, warmCpu;
    for (int run = 0; run < 10; ++run) {
        const Clock t;
        index.refresh(data);
        warm.add(t.wallMs());
        warmCpu.add(t.cpuMs());
    }
    std::printf("index up to date (nothing changed): wall median %7.2f ms max %7.2f ms; CPU "
                "median %7.2f ms\n",
        warm.median(), warm.max(), warmCpu.median());
    std::printf("index memory: %.1f MB held = %.2f x the files; resident growth %.1f MB = %.2f x\n",
        double(index.memoryUsed()) / 1e6, double(index.memoryUsed()) / double(bytes),
        double(after - before) * 1024 / 1e6, double(after - before) * 1024 / double(bytes));

    // Typing: every prefix of each query is one keystroke, searched as the window does
    // (within the earlier hits when the query only grew, in a list with room for every
    // link made when the window opens).
    const QStringList queries = { QStringLiteral("news guide"), QStringLiteral("cafe"),
        QStringLiteral("munchen review 2026"), QStringLiteral("docs.example.net/a"),
        QStringLiteral("zzzz"), QStringLiteral("e") };
    std::vector<LinkIndex::Hit> hits(size_t(index.entryCount()));
    for (const QString &query : queries) {
        Stats keys, keysCpu;
        size_t found = 0;
        hits.clear();
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const Clock t;
            index.find(QStringView(query).first(n), QStringView(query).first(n - 1), hits);
            found = hits.size();
            keys.add(t.wallMs());
            keysCpu.add(t.cpuMs());
            if (qEnvironmentVariableIsSet("FINDBENCH_EACH"))
                std::printf("  \"%s\" %.2f ms CPU, %zu found\n", qPrintable(query.first(n)),
                    t.cpuMs(), hits.size());
        }
        std::printf("search \"%s\": %d keystrokes, wall median %6.2f ms max %6.2f ms; CPU "
                    "median %6.2f ms max %6.2f ms; %zu found\n",
            qPrintable(query), int(query.size()), keys.median(), keys.max(), keysCpu.median(),
            keysCpu.max(), found);
    }

    QtUserInterface ui;
    AppState state;
    state.dataDirectory = data;
    state.programDirectory = data;

    // The window: opening with a new index, then again with the one kept.
    for (const char *label : { "new index", "kept index" }) {
        const Clock t;
        FindWindow window(state, ui);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not shown\n");
        QCoreApplication::processEvents();
        std::printf(
            "Find Links opening (%s): wall %7.2f ms, CPU %7.2f ms\n", label, t.wallMs(), t.cpuMs());
        // A new index is read behind the open window: the links are there when the count
        // stops saying so.
        // An event loop that sleeps between looks, as the program's own does: a loop of
        // processEvents() would keep this thread busy beside the reading threads.
        auto *count = window.findChild<QLabel *>(QStringLiteral("lblCount"));
        QEventLoop waiting;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &waiting, [&] {
            if (count->text() != QLatin1String("Reading the subject files...")
                || t.wall.elapsed() > 60000)
                waiting.quit();
        });
        look.start(1);
        waiting.exec();
        std::printf("  links ready to search: wall %7.2f ms, CPU %7.2f ms (this thread's and "
                    "the reading threads')\n",
            t.wallMs(), t.cpuMs());
        auto *box = window.findChild<QLineEdit *>(QStringLiteral("txtFind"));
        Stats keys, keysCpu;
        for (const QString &query : queries) {
            box->clear();
            for (const QChar c : query) {
                const Clock k;
                QTest::keyClicks(box, QString(c));
                QCoreApplication::processEvents();
                keys.add(k.wallMs());
                keysCpu.add(k.cpuMs());
                if (qEnvironmentVariableIsSet("FINDBENCH_EACH"))
                    std::printf("  \"%s\" %.2f ms CPU\n", qPrintable(box->text()), k.cpuMs());
            }
        }
        std::printf("  keystroke in the window (search, list and count, painted): wall median "
                    "%6.2f ms max %6.2f ms; CPU median %6.2f ms max %6.2f ms; %zu keystrokes\n",
            keys.median(), keys.max(), keysCpu.median(), keysCpu.max(), keys.values.size());
    }

    // The capture dialog, the current file among the 1,000.
    const QStringList names = QDir(data).entryList({ QStringLiteral("*.URL") }, QDir::Files);
    state.currentFileName = data + names.value(names.size() / 2);
    // A URL filed in one of the files, so that the line has something to say.
    {
        LinkIndex one;
        one.refresh(data);
        state.captureUrl = one.url(one.find(u"http").front());
    }
    state.linkIndex.reset();
    TimeCaptureDialog("without the line:", state, ui, 7);
    state.linkIndex = std::make_shared<LinkIndex>();
    TimeCaptureDialog("with the line, new index:", state, ui, 1);
    TimeCaptureDialog("with the line, kept index:", state, ui, 7);
    return 0;
}
