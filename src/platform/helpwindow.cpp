/*
 * Builds the program's help as a window of its own over the help pages in the Qt resources, with
 * Contents, Back and Close buttons above a text browser, and Esc to close it. HelpEngine makes the
 * window without a parent the first time help is asked for and keeps it in a QPointer. Closing
 * only hides the window, so later requests reuse it. quit() or the engine's destructor deletes it,
 * the QPointer turns null, and the next request makes a new one.
 */
#include "platform/helpwindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("URL Vorrel 95 Help"));
    // Closing the help must never end the program, even when it is the last window left.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_browser->setObjectName(QStringLiteral("helpText"));
    // Links to our own pages stay inside the window; web links go to the desktop's browser.
    m_browser->setOpenExternalLinks(true);
    // Relative names in the pages are looked up under :/help.
    m_browser->setSearchPaths({ QStringLiteral(":/help") });

    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    auto *back = new QPushButton(QStringLiteral("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    // Starts disabled; the backwardAvailable connection below turns it on once the browser has a
    // page to go back to.
    back->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(
        contents, &QPushButton::clicked, this, [this] { m_browser->setSource(ContentsPage()); });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes the help as it closes every other window of the program.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(560, 480);
}

QUrl HelpWindow::ContentsPage()
{
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

void HelpWindow::showContents()
{
    m_browser->setSource(ContentsPage());
    // Clearing after loading the contents drops the pages of the last visit, so Back starts
    // disabled each time the help is shown.
    m_browser->clearHistory();
    show();
    raise();
    activateWindow();
}

HelpEngine::~HelpEngine()
{
    quit();
}

void HelpEngine::showContents()
{
    // Also null after quit(), because the QPointer follows the window's deletion.
    if (!m_window)
        m_window = new HelpWindow;
    m_window->showContents();
}

void HelpEngine::quit()
{
    // A null pointer makes this a no-op, so quit() may be called twice or before the window
    // exists.
    delete m_window.data();
}

void ShowHelpContents(HelpEngine &help)
{
    help.showContents();
}
