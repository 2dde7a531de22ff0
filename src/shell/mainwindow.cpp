#include "shell/mainwindow.h"

#include "capture/capture.h"
#include "capture/takeback.h"
#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/windowhelpers.h"
#include "find/findwindow.h"
#include "pages/pagecreatorwindow.h"
#include "shell/aboutbox.h"
#include "shell/commandline.h"
#include "shell/filelistrequests.h"
#include "shell/startup.h"
#include "subjects/datadirectory.h"
#include "subjects/filedisplaywindow.h"
#include "subjects/filelistwindow.h"
#include "ui/qtuserinterface.h"
#include "web/linkcheckwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

// What the start-up and shutdown rules see of the window, in twips.
class MainWindow::Frame : public MainWindowFrame {
public:
    explicit Frame(MainWindow &window)
        : m_window(window)
    {
    }

    QPointF position() const override
    {
        return toTwips(QPointF(m_window.frameGeometry().topLeft()));
    }
    bool isNormalState() const override
    {
        return !(m_window.windowState()
            & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    void placeAt(const Placement &place) override
    {
        const QScreen *screen
            = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
        const QSizeF screenSize = screen ? toTwips(QSizeF(screen->geometry().size())) : QSizeF();
        QList<QRect> areas;
        for (const QScreen *each : QGuiApplication::screens())
            areas.append(each->availableGeometry());
        const double dpi = ScreenDotsPerInch(&m_window);
        PlaceByFrame(&m_window,
            [this, place, screenSize, areas, dpi](const QSize &frameSize, const QMargins &frame) {
                const QPointF at = place(screenSize, toTwips(QSizeF(frameSize)));
                const QPoint corner(
                    qRound(TwipsToPixels(at.x(), dpi)), qRound(TwipsToPixels(at.y(), dpi)));
                return TitleBarOnScreen(QRect(corner, frameSize), frame.top(), areas);
            });
    }
    void setTopmost(bool on) override
    {
        if (on)
            SetTopmost(&m_window);
        else
            ClearTopmost(&m_window);
    }
    void show() override
    {
        if (m_window.m_stopStarting)
            return;
        if (m_window.m_startingToPaste) {
            // The capture dialog follows at once and is the window to have the focus: an
            // activation asked for here could reach the desktop after it and take the
            // keyboard from it.
            m_window.setAttribute(Qt::WA_ShowWithoutActivating, true);
            m_window.show();
            m_window.setAttribute(Qt::WA_ShowWithoutActivating, false);
            m_window.raise();
            return;
        }
        m_window.show();
        m_window.raise();
        m_window.activateWindow();
    }
    void closeHelp() override { m_window.m_help.quit(); }
    bool positionIsOurs() const override
    {
        return !OnNativeWayland(QGuiApplication::platformName());
    }

private:
    QSizeF toTwips(QSizeF pixels) const
    {
        const double dpi = ScreenDotsPerInch(&m_window);
        return QSizeF(PixelsToTwips(pixels.width(), dpi), PixelsToTwips(pixels.height(), dpi));
    }
    QPointF toTwips(QPointF pixels) const
    {
        const double dpi = ScreenDotsPerInch(&m_window);
        return QPointF(PixelsToTwips(pixels.x(), dpi), PixelsToTwips(pixels.y(), dpi));
    }

    MainWindow &m_window;
};

MainWindow::MainWindow(AppState &state, UserInterface &ui, SettingsBackend &store, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_ui(ui)
    , m_store(store)
    , m_frame(std::make_unique<Frame>(*this))
{
    setObjectName(QStringLiteral("frmVorrel"));
    setWindowTitle(NoFileCaption());
    ApplyFormLook(this);
    setFixedSize(Twips(3900), Twips(300));

    m_paste = addButton("cmdPaste", QStringLiteral("&Paste"), 0, -15, 780, 330);
    m_files = addButton("cmdFiles", QStringLiteral("&File..."), 780, 0, 675, 315);
    m_view = addButton("cmdView", QStringLiteral(" &View"), 1455, 0, 615, 315);
    m_createPage = addButton("cmdCreatePage", QStringLiteral("&Create..."), 2070, 0, 855, 315);
    m_quit = addButton("cmdQuit", QStringLiteral(" &Quit"), 2925, 0, 555, 315);
    m_helpButton = addButton("cmdHelp", QStringLiteral("&?"), 3480, 0, 420, 315);
    setTabOrder(m_files, m_view);
    setTabOrder(m_view, m_createPage);
    setTabOrder(m_createPage, m_quit);
    setTabOrder(m_quit, m_helpButton);
    setTabOrder(m_helpButton, m_paste);

    connect(m_paste, &QPushButton::clicked, this, [this] { runHandler([this] { paste(); }); });
    connect(
        m_files, &QPushButton::clicked, this, [this] { runHandler([this] { openFileList(); }); });
    connect(m_view, &QPushButton::clicked, this, [this] { runHandler([this] { view(); }); });
    connect(m_createPage, &QPushButton::clicked, this,
        [this] { runHandler([this] { createPage(); }); });
    connect(m_quit, &QPushButton::clicked, this, &QWidget::close);
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, [this] { runHandler([this] { findLinks(); }); });
    // "&?" opens its menu at the mouse pointer when a mouse button is released over it,
    // and under the button when it is pressed from the keyboard (Space, Enter, Alt+?).
    m_helpButton->installEventFilter(this);
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (m_helpPopupAtPointer)
            return; // the mouse's release has opened it already
        const QPoint below = m_helpButton->mapToGlobal(QPoint(0, m_helpButton->height()));
        QTimer::singleShot(0, this, [this, below] { showHelpPopup(below); });
    });

    m_helpMenu = new QMenu(QStringLiteral("&Help"), this);
    m_helpMenu->setObjectName(QStringLiteral("mnuhelp"));
    QAction *help = m_helpMenu->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelpHelp"));
    // F1 on the bar, as in every program; the menu shows it beside the item.
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    addAction(help);
    m_helpMenu->addSeparator()->setObjectName(QStringLiteral("mnuHelpSep1"));
    QAction *about = m_helpMenu->addAction(QStringLiteral("&About URL Vorrel 95"));
    about->setObjectName(QStringLiteral("mnuHelpAbout"));
    m_helpMenu->addSeparator()->setObjectName(QStringLiteral("mnuhelpsep3"));
    m_alwaysOnTop = m_helpMenu->addAction(QStringLiteral("Always on &top"));
    m_alwaysOnTop->setObjectName(QStringLiteral("mnuAlwaysOntop"));
    m_alwaysOnTop->setCheckable(true);
    connect(help, &QAction::triggered, this,
        [this] { runHandler([this] { ShowHelpContents(m_help); }); });
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
    connect(m_alwaysOnTop, &QAction::triggered, this,
        [this] { runHandler([this] { toggleAlwaysOnTop(); }); });

    addTakeBack();

    if (auto *qtUi = dynamic_cast<QtUserInterface *>(&m_ui)) {
        connect(qtUi, &QtUserInterface::mainWindowTitleChanged, this, &MainWindow::setCaption);
        connect(qtUi, &QtUserInterface::viewButtonEnabled, this, &MainWindow::enableView);
    }
}

MainWindow::~MainWindow() = default;

QPushButton *MainWindow::addButton(
    const char *name, const QString &caption, int left, int top, int width, int height)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
    // Outside a dialog a push button ignores Enter unless it is made to take it; the user
    // presses Enter on the focused Paste to start the next capture.
    button->setAutoDefault(true);
    return button;
}

void MainWindow::stopStarting()
{
    m_stopStarting = true;
}

void MainWindow::start(bool toPaste)
{
    m_startingToPaste = toPaste;
    StartMainWindow(m_state, m_ui, *m_frame);
    m_startingToPaste = false;
    m_paste->setFocus();
}

void MainWindow::setCaption(const QString &title)
{
    setWindowTitle(title);
}

void MainWindow::enableView()
{
    m_view->setEnabled(true);
}

void MainWindow::runHandler(const std::function<void()> &action)
{
    {
        FailureTrap trap(m_ui);
        try {
            trap.run(action);
        } catch (const std::exception &error) {
            qWarning("Unexpected failure: %s", error.what());
        } catch (...) {
            qWarning("Unexpected failure");
        }
    }
    // A capture may just have been filed or taken back.
    m_takeBack->setEnabled(CanTakeBackCapture(m_state));
    if (isActiveWindow())
        m_paste->setFocus();
}

void MainWindow::paste()
{
    capture(this, ClipboardTiming::AtOnce);
}

void MainWindow::capture(QWidget *parent, ClipboardTiming clipboard, const QString &requestedBy)
{
    // One capture at a time, however many pastes are asked for meanwhile.
    m_capturing = true;
    Capture(m_state, m_ui, parent, clipboard, requestedBy);
    m_capturing = false;
}

void MainWindow::addTakeBack()
{
    // Offered right after a capture: Ctrl+Z on the bar, and an item of the "?" menu.
    m_helpMenu->addSeparator()->setObjectName(QStringLiteral("mnuhelpsep4"));
    m_takeBack = m_helpMenu->addAction(QStringLiteral("Take back last capture"));
    m_takeBack->setObjectName(QStringLiteral("mnuTakeBack"));
    m_takeBack->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_takeBack->setShortcutContext(Qt::WindowShortcut);
    m_takeBack->setEnabled(false);
    // The menu is shown only as a popup: the bar itself must hold the shortcut.
    addAction(m_takeBack);
    connect(m_takeBack, &QAction::triggered, this, [this] { runHandler([this] { takeBack(); }); });
}

void MainWindow::takeBack()
{
    if (!CanTakeBackCapture(m_state))
        return;
    TakeBackCapture(m_state, m_ui, this);
}

void MainWindow::openFileList()
{
    FileListWindow window(m_state, m_ui, this);
    ConnectFileListRequests(window, m_state, m_ui);
    connect(&window, &FileListWindow::checkLinksRequested, this,
        [this, &window](const QStringList &files) { checkLinks(files, &window); });
    window.exec();
}

void MainWindow::checkLinks(const QStringList &storedFiles, QWidget *over)
{
    LinkCheckWindow window(m_state, m_ui, storedFiles, over);
    window.exec();
}

MainWindow::CommandStart MainWindow::prepareCommandCapture(QWidget *&over)
{
    over = nullptr;
    if (m_shutDown)
        return CommandStart::Ending;
    QWidget *open = QApplication::activeModalWidget();
    if (m_capturing || m_tellingToFinish) {
        // The capture under way (or the word about what to finish) comes forward instead.
        if (open)
            BringForward(open);
        return CommandStart::Busy;
    }
    if (open && !TakesCaptureOnTop(open)) {
        BringForward(open);
        over = open;
        return CommandStart::MustFinish;
    }
    QWidget *parent = open ? open : this;
    if (!open && isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!open)
        show();
    // Without the focus some desktops refuse the clipboard. Pastes that arrive while the
    // window comes forward belong to this one: without the mark each of them would open
    // its own capture dialog, one after another, once this one closes.
    // A Wayland compositor hands the clipboard only to the window with the focus, and
    // gives that focus when it likes: there the dialog takes the clipboard once it has the
    // focus, and the window under it is not activated, as that activation could arrive
    // after the dialog's and take the keyboard from it.
    const bool nativeWayland = OnNativeWayland(QGuiApplication::platformName());
    m_capturing = true;
    if (nativeWayland) {
        parent->show();
        parent->raise();
    } else {
        BringForward(parent);
    }
    QCoreApplication::processEvents();
    m_capturing = false;
    if (m_shutDown)
        return CommandStart::Ending;
    over = parent;
    return CommandStart::Open;
}

void MainWindow::pasteFromCommand(const std::function<void(bool taken)> &answer)
{
    QWidget *over = nullptr;
    const CommandStart start = prepareCommandCapture(over);
    if (answer)
        answer(start != CommandStart::Ending);
    if (start == CommandStart::MustFinish)
        tellToFinish(over);
    if (start != CommandStart::Open)
        return;
    // A Wayland compositor hands the clipboard only to the window with the focus, and
    // gives that focus when it likes: the dialog takes the clipboard once it has it.
    const ClipboardTiming clipboard = OnNativeWayland(QGuiApplication::platformName())
        ? ClipboardTiming::WhenDialogActive
        : ClipboardTiming::AtOnce;
    runHandler([this, over, clipboard] {
        capture(over, clipboard,
            QStringLiteral("another program (vorrel --paste or a call on the session bus)"));
    });
}

void MainWindow::fileFromBrowser(const QString &url, const QString &description,
    const std::function<void(const QString &outcome)> &answer)
{
    QWidget *over = nullptr;
    switch (prepareCommandCapture(over)) {
    case CommandStart::Ending:
        answer(QStringLiteral("URL Vorrel 95 is quitting; file the page again once it has "
                              "ended."));
        return;
    case CommandStart::Busy:
        answer(QStringLiteral("Not filed: a capture is open in URL Vorrel 95. Finish it, "
                              "then file the page again."));
        return;
    case CommandStart::MustFinish:
        answer(QStringLiteral("Not filed: finish with the window \"%1\" in URL Vorrel 95 "
                              "first, then file the page again.")
                   .arg(over->windowTitle()));
        tellToFinish(over);
        return;
    case CommandStart::Open:
        break;
    }
    QString outcome = QStringLiteral("Not filed: URL Vorrel 95 could not open its capture.");
    m_capturing = true;
    runHandler([&] {
        outcome = CaptureFromBrowser(m_state, m_ui, over, url, description,
            QStringLiteral("your browser (the URL Vorrel 95 extension)"));
    });
    m_capturing = false;
    answer(outcome);
}

bool MainWindow::TakesCaptureOnTop(const QWidget *window)
{
    // Windows the user looks things up in, not ones with work to finish.
    return qobject_cast<const FindWindow *>(window) || qobject_cast<const FileListWindow *>(window);
}

void MainWindow::BringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::tellToFinish(QWidget *open)
{
    m_tellingToFinish = true;
    runHandler([this, open] {
        m_ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
            QStringLiteral("Finish with the window \"%1\" first, then paste again.")
                .arg(open->windowTitle()));
    });
    m_tellingToFinish = false;
}

void MainWindow::findLinks()
{
    FindWindow window(m_state, m_ui, this);
    window.exec();
}

void MainWindow::view()
{
    if (!CanViewCurrentFile(windowTitle(), m_ui))
        return;
    // Viewing a file another program removed or renamed would make it again, empty.
    if (CurrentFileIsGone(m_state, m_ui)) {
        ShowCurrentFileGone(m_state, m_ui);
        return;
    }
    FileDisplayWindow window(m_state, m_ui, this);
    window.exec();
}

void MainWindow::createPage()
{
    if (!CanCreatePage(m_state, m_ui))
        return;
    PageCreatorWindow window(m_state, m_ui, this);
    window.exec();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_helpButton && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_helpButton->rect().contains(mouse->position().toPoint())) {
            const QPoint at = mouse->globalPosition().toPoint();
            m_helpPopupAtPointer = true;
            // After the button has finished with the release, not from inside it.
            QTimer::singleShot(0, this, [this, at] {
                m_helpPopupAtPointer = false;
                showHelpPopup(at);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showHelpPopup(const QPoint &globalPosition)
{
    m_alwaysOnTop->setChecked(m_state.alwaysOnTop != 0);
    m_takeBack->setEnabled(CanTakeBackCapture(m_state));
    m_helpMenu->exec(globalPosition);
}

void MainWindow::showAbout()
{
    // The about box is a courtesy: whatever goes wrong with it is ignored.
    try {
        AboutBox box(m_state, m_ui, nullptr, this);
        box.exec();
    } catch (...) {
    }
    if (isActiveWindow())
        m_paste->setFocus();
}

void MainWindow::toggleAlwaysOnTop()
{
    // The menu has already turned the check mark over.
    m_state.alwaysOnTop = m_alwaysOnTop->isChecked() ? -1 : 0;
    m_frame->setTopmost(m_state.alwaysOnTop != 0);
}

void MainWindow::rememberPosition()
{
    if (m_frame->positionIsOurs())
        RememberWindowPosition(m_state, m_frame->isNormalState(), m_frame->position());
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_paste->setFocus(); // so that Enter or Space starts the next paste
        else if (isVisible())
            rememberPosition();
    }
    QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Every way of closing ends the program; the settings are written once.
    if (!m_shutDown) {
        m_shutDown = true;
        ShutDownMainWindow(m_state, m_store, *m_frame);
    }
    event->accept();
    emit shutDown();
}
