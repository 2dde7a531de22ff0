// Reads a large bookmarks file the way "IMPORT BOOKMARKS..." does (ReadBookmarkFile,
// piece by piece) and prints the time, the links found and the peak memory, beside the
// file's size. Without a file it writes one first: folders of links shaped like a
// browser's export, each with a 2 KB ICON data address as browsers write them.
//
//   bookmarkbench [megabytes] [file]      e.g. bookmarkbench 50 /tmp/big.html
//
// Measure in a Release build (-O2): cmake -DCMAKE_BUILD_TYPE=Release -DVORREL_TESTS=OFF.

#include "bookmarks/bookmarkfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sys/resource.h>

namespace {

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool WriteSample(const QString &path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray icon = "data:image/png;base64," + QByteArray(2048, 'A');
    file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<META HTTP-EQUIV=\"Content-Type\" "
               "CONTENT=\"text/html; "
               "charset=UTF-8\">\r\n<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n");
    qint64 link = 0;
    for (int folder = 0; file.size() < megabytes * 1024 * 1024; ++folder) {
        file.write("    <DT><H3 ADD_DATE=\"1700000000\">Folder " + QByteArray::number(folder)
            + "</H3>\r\n    <DL><p>\r\n");
        for (int i = 0; i < 200; ++i, ++link)
            file.write("        <DT><A HREF=\"https://www.example.com/some/path/"
                + QByteArray::number(link) + "?q=1&amp;r=2\" ADD_DATE=\"1700000000\" ICON=\"" + icon
                + "\">A title &amp; some words " + QByteArray::number(link) + "</A>\r\n");
        file.write("    </DL><p>\r\n");
    }
    file.write("</DL><p>\r\n");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    const QString path
        = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/bookmarkbench.html");
    if (!QFileInfo::exists(path) && !WriteSample(path, megabytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const long before = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    const BookmarkFileContent content = ReadBookmarkFile(path);
    const qint64 ms = timer.elapsed();
    const double size = double(QFileInfo(path).size()) / (1024 * 1024);
    std::printf("file %.1f MB, %lld links in %lld folders, truncated %d\n", size,
        static_cast<long long>(content.linkCount()), static_cast<long long>(content.folders.size()),
        int(content.truncated));
    std::printf("read in %lld ms (%.0f MB/s); peak memory %ld MB before reading, %ld MB after\n",
        static_cast<long long>(ms), ms > 0 ? size * 1000 / double(ms) : 0.0, before / 1024,
        PeakKilobytes() / 1024);
    return content.linkCount() > 0 ? 0 : 1;
}
