// Turns one subject file into a saved page the way the page creator does: CreateHtmlPage
// with the options of a freshly opened page creator, then WriteTextFile. Timed from
// outside as a whole process by page-bench.sh.
//
//   pagebench <subject file> <page file>

#include "consoleuserinterface.h"
#include "pages/pagegeneration.h"
#include "subjects/textfiles.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pagebench <subject file> <page file>\n");
        return 2;
    }
    const QString subjectFile = QString::fromLocal8Bit(argv[1]);
    const QString pageFile = QString::fromLocal8Bit(argv[2]);

    ConsoleUserInterface ui;
    const QString page = CreateHtmlPage(ui, subjectFile, PageOptions());
    const bool written = WriteTextFile(ui, pageFile, page);
    return written && ui.messages == 0 ? 0 : 1;
}
