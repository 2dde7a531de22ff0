// The file system work a user waits for, with 10, 1,000 and 10,000 subject files in the
// data directory:
//  - a capture cycle (LoadCurrentFile, then AppendEntry writing the file back) into a
//    subject stored in lower case (found by the case-blind lookup) and into one stored
//    in upper case (found as formed), run in turns so both see the same machine;
//  - the same write done the plainest way that survives a power cut, open/write/
//    fdatasync/rename and an fsync of the folder, in turn with the capture cycle: the
//    floor (the capture should take at most 1.2 times it);
//  - listing the folder (Files::ListFiles), the capture dialog's list (ListSubjectNames:
//    the folder's names, sorted) and the list window's listing (ReadFileList), in turn
//    with a plain opendir/readdir loop over the same folder: their floor. (On ext4 the
//    kernel's readdir alone grows a little faster than the number of files.)
// Prints medians in microseconds; the listings also as the fastest of their runs, which
// says more on a busy machine.
//
//   filebench [folder] [cycles]     folder: where to make the data directories (TMPDIR)

#include "capture/entryformat.h"
#include "common/appstate.h"
#include "common/failuretrap.h"
#include "consoleuserinterface.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"
#include "subjects/filelist.h"
#include "subjects/subjectoperations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work> double Microseconds(Work &&work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const QByteArray StartText = [] {
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "http://example.org/start/" + QByteArray::number(i) + ",Start entry "
            + QByteArray::number(i) + "   [12/13/2026 21:05:07]\r\n";
    return text;
}();

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// One capture as the program files it, with the entry line the capture dialog makes.
void CaptureCycle(AppState &state, ConsoleUserInterface &ui, const QString &subject)
{
    state.currentFileName = SubjectFilePath(state, subject);
    LoadCurrentFile(state, ui);
    AppendEntry(state, ui,
        MakeEntryLine(QStringLiteral("http://example.org/captured/page.html"),
            QStringLiteral("A captured page"), QStringLiteral("12/13/2026 21:05:07")));
}

// The floor: the same bytes written the plainest way that survives a power cut: the
// data synced, renamed over the old file, and the folder synced so the rename is kept.
void PlainWrite(const QByteArray &path, const QByteArray &temporary, const QByteArray &bytes)
{
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()
        || ::fdatasync(fd) != 0 || ::close(fd) != 0
        || ::rename(temporary.constData(), path.constData()) != 0) {
        std::perror("plain write");
        std::exit(1);
    }
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0 || ::close(dir) != 0) {
        std::perror("plain write: the folder");
        std::exit(1);
    }
}

// The listing's floor: every name of the folder read, nothing made of them.
void PlainList(const QByteArray &directory)
{
    DIR *dir = ::opendir(directory.constData());
    if (!dir) {
        std::perror("plain list");
        std::exit(1);
    }
    std::size_t bytes = 0;
    while (const dirent *entry = ::readdir(dir))
        bytes += std::strlen(entry->d_name);
    ::closedir(dir);
    if (bytes == 0)
        std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 200;
    ConsoleUserInterface ui;

    std::printf("%6s %9s %9s %6s %9s %9s %6s %16s %16s %16s %16s\n", "files", "lower-us",
        "upper-us", "ratio", "capture", "floor-us", "ratio", "folder med/min", "dialog med/min",
        "window med/min", "readdir med/min");
    for (int count : { 10, 1000, 10000 }) {
        QTemporaryDir tmp(base + QStringLiteral("/filebench-XXXXXX"));
        AppState state;
        state.programDirectory = tmp.path() + QLatin1Char('/');
        state.dataDirectory = tmp.path() + QStringLiteral("/DATA/");
        QDir().mkpath(state.dataDirectory + QStringLiteral("REMOVED"));
        for (int i = 0; i < count - 2; ++i)
            WriteFile(state.dataDirectory
                    + QStringLiteral("Subject %1.url").arg(i, 5, 10, QLatin1Char('0')),
                "x\r\n");
        const QString lower = state.dataDirectory + QStringLiteral("lower.url");
        const QString upper = state.dataDirectory + QStringLiteral("UPPER.URL");
        const QByteArray floorPath
            = QFile::encodeName(state.dataDirectory + QStringLiteral("FLOOR.TXT"));
        const QByteArray floorTemporary = floorPath + ".tmp";

        // Captures in turns, the files set back to their start now and then so that
        // none reaches the size limit.
        std::vector<double> lowerTimes, upperTimes, captureTimes, floorTimes;
        for (int i = 0; i < cycles; ++i) {
            if (i % 100 == 0) {
                WriteFile(lower, StartText);
                WriteFile(upper, StartText);
            }
            lowerTimes.push_back(
                Microseconds([&] { CaptureCycle(state, ui, QStringLiteral("lower")); }));
            upperTimes.push_back(
                Microseconds([&] { CaptureCycle(state, ui, QStringLiteral("upper")); }));
            const QByteArray written = state.currentFileText.toUtf8() + "\r\n";
            captureTimes.push_back(upperTimes.back());
            floorTimes.push_back(
                Microseconds([&] { PlainWrite(floorPath, floorTemporary, written); }));
        }

        std::vector<double> folderTimes, listTimes, windowTimes, readdirTimes;
        const QByteArray nativeDirectory = QFile::encodeName(state.dataDirectory);
        for (int i = 0; i < 31; ++i) {
            readdirTimes.push_back(Microseconds([&] { PlainList(nativeDirectory); }));
            folderTimes.push_back(Microseconds(
                [&] { Files::ListFiles(state.dataDirectory, QStringLiteral(".url")); }));
            listTimes.push_back(Microseconds([&] { ListSubjectNames(state.dataDirectory); }));
            windowTimes.push_back(Microseconds([&] {
                FailureTrap trap(ui);
                ReadFileList(state, trap);
            }));
        }
        const double lowerMedian = Median(lowerTimes), upperMedian = Median(upperTimes);
        const double captureMedian = Median(captureTimes), floorMedian = Median(floorTimes);
        auto least
            = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
        std::printf("%6d %9.0f %9.0f %6.2f %9.0f %9.0f %6.2f %8.0f/%7.0f %8.0f/%7.0f %8.0f/%7.0f "
                    "%8.0f/%7.0f\n",
            count, lowerMedian, upperMedian, lowerMedian / upperMedian, captureMedian, floorMedian,
            captureMedian / floorMedian, Median(folderTimes), least(folderTimes), Median(listTimes),
            least(listTimes), Median(windowTimes), least(windowTimes), Median(readdirTimes),
            least(readdirTimes));
    }
    return ui.messages == 0 ? 0 : 1;
}
