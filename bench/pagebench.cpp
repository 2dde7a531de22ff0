// Turns one subject file into a saved page the way the page creator does: CreateHtmlPage
// with the options of a freshly opened page creator, then WriteTextFile. Timed from
// outside as a whole process by page-bench.sh.
//
//   pagebench <subject file> <page file>

#include "common/userinterface.h"
#include "pages/pagegeneration.h"
#include "subjects/textfiles.h"

#include <cstdio>

namespace {

// Messages go to stderr; every dialog is cancelled. A message means the run failed.
class ConsoleUserInterface : public UserInterface {
public:
    Answer showMessage(Icon, const QString &title, const QString &text, Buttons, Answer) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        ++messages;
        return Answer::Ok;
    }
    QString askOpenFileName(const FileDialogRequest &) override { return QString(); }
    QString askSaveFileName(const FileDialogRequest &) override { return QString(); }
    void askName(NameDialog, QString &dialogFileName) override { dialogFileName.clear(); }
    Cursor cursor() const override { return m_cursor; }
    void setCursor(Cursor cursor) override { m_cursor = cursor; }
    void processEvents() override { }
    QString clipboardText() override { return QString(); }
    void setMainWindowTitle(const QString &) override { }
    void enableViewButton() override { }

    int messages = 0;

private:
    Cursor m_cursor = Cursor::Default;
};

} // namespace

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
    const bool written = WriteTextFile(ui, pageFile, page, PageEncoding);
    return written && ui.messages == 0 ? 0 : 1;
}
