// Turns one subject file into a saved page. Timed from outside as a whole process by
// page-bench.sh.
//
//   pagebench <subject file> <page file>           the page goes to the file while the
//                                                   subject file is read (BuildHtmlPage)
//   pagebench --whole <subject file> <page file>   CreateHtmlPage, then WriteTextFile:
//                                                   the page held whole, as the page
//                                                   creator holds it in its text box
//
// Both with the options of a freshly opened page creator, and the same bytes written.

#include "consoleuserinterface.h"
#include "pages/pagegeneration.h"
#include "platform/codec.h"
#include "subjects/textfiles.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

bool StreamPage(ConsoleUserInterface &ui, const QString &subjectFile, const QString &pageFile)
{
    QFile out(pageFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qsizetype PieceLength = 256 * 1024;
    QString pending;
    QByteArray bytes;
    bool written = true;
    // Pieces are whole links, so a surrogate pair is never cut between two writes.
    const auto flush = [&] {
        bytes.truncate(0);
        AppendEncodedText(pending, bytes);
        written = written && out.write(bytes) == bytes.size();
        pending.truncate(0);
    };
    BuildHtmlPage(ui, subjectFile, PageOptions(), [&](QStringView piece) {
        pending.append(piece);
        if (pending.size() >= PieceLength)
            flush();
    });
    // The line break WriteTextFile adds after a page.
    pending.append(u"\r\n");
    flush();
    return written && out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    const bool whole = argc == 4 && std::strcmp(argv[1], "--whole") == 0;
    if (argc != 3 && !whole) {
        std::fprintf(stderr, "usage: pagebench [--whole] <subject file> <page file>\n");
        return 2;
    }
    const QString subjectFile = QString::fromLocal8Bit(argv[argc - 2]);
    const QString pageFile = QString::fromLocal8Bit(argv[argc - 1]);

    ConsoleUserInterface ui;
    bool written = false;
    if (whole)
        written = WriteTextFile(ui, pageFile, CreateHtmlPage(ui, subjectFile, PageOptions()));
    else
        written = StreamPage(ui, subjectFile, pageFile);
    return written && ui.messages == 0 ? 0 : 1;
}
