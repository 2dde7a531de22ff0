// Loading a subject file: NormaliseFileText over texts with more and more trailing empty
// lines (what reading makes of a file of lone CRs). Prints the median of several runs per
// size and its growth against the size before; linear growth shows as about 2x per 2x.
// Usage: normalisebench [runs]
#include "subjects/datadirectory.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::printf("%10s %14s %8s\n", "breaks", "median (us)", "growth");
    double previous = 0;
    for (const int breaks : { 2000, 4000, 8000, 16000, 32000 }) {
        const QString text
            = QStringLiteral("http://a/,A\r\n") + QStringLiteral(" \r\n").repeated(breaks);
        std::vector<double> times;
        qsizetype sink = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            sink += NormaliseFileText(text).size();
            times.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
        std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
        const double median = times[size_t(runs / 2)];
        std::printf("%10d %14.1f %8s\n", breaks, median,
            previous > 0 ? qPrintable(QString::number(median / previous, 'f', 2) + 'x') : "");
        previous = median;
        if (sink != qsizetype(runs) * 13)
            return 1;
    }
    return 0;
}
