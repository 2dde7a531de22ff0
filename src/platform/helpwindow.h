#pragma once

#include <QPointer>
#include <QWidget>

class QTextBrowser;

// The program's help: a window of our own that shows the help pages shipped with the
// program (Qt resources under :/help/). It runs beside the other windows, not modally.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Shows the contents page and brings the window to the front.
    void showContents();
    QTextBrowser *browser() const { return m_browser; }

    static QUrl ContentsPage();

private:
    QTextBrowser *m_browser;
};

// Stands in for the help engine: HELP_CONTENTS opens the help window at its contents,
// HELP_QUIT closes it. The window is made when first asked for.
class HelpEngine {
public:
    HelpEngine() = default;
    ~HelpEngine();
    HelpEngine(const HelpEngine &) = delete;
    HelpEngine &operator=(const HelpEngine &) = delete;

    void showContents();
    void quit();
    HelpWindow *window() const { return m_window; }

private:
    QPointer<HelpWindow> m_window;
};

// Opens the help at its contents page; returns at once.
void ShowHelpContents(HelpEngine &help);
