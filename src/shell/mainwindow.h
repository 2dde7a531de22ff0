#pragma once

#include "capture/capture.h"
#include "platform/helpwindow.h"

#include <QWidget>
#include <functional>
#include <memory>

struct AppState;
class QAction;
class QMenu;
class QPushButton;
class SettingsBackend;
class UserInterface;

// frmVorrel: the bar of six buttons the user keeps on the screen. Every window it opens
// is modal. Its start-up and shutdown rules live in startup.h; this class only wires
// them to the real window.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(
        AppState &state, UserInterface &ui, SettingsBackend &store, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The window's Load: caption, current file, position, always on top, shown, default
    // data directory.
    // Started to paste, the bar leaves the focus to the capture dialog that follows.
    void start(bool toPaste = false);
    // The program ends before its start is done: start() shows no bar.
    void stopStarting();

    // "vorrel --paste": the bar comes forward and takes the focus (without it some
    // desktops refuse the clipboard), then Paste runs as if pressed. Over Find Links or
    // the list window the capture dialog opens on top of them; a capture under way comes
    // forward; any other open dialog comes forward and the user is told to finish it
    // first. Nothing while the program is ending. `answer` hears at once (before any
    // dialog waits for the user) whether the paste was taken: false only when the program
    // is ending.
    void pasteFromCommand(const std::function<void(bool taken)> &answer = {});

    // A page the browser sent, brought in the same way; `answer` hears what became of it,
    // in words for the browser to show, once the capture dialog has closed (or at once,
    // when no dialog could open).
    void fileFromBrowser(const QString &url, const QString &description,
        const std::function<void(const QString &outcome)> &answer);

    HelpEngine &help() { return m_help; }
    QMenu *helpMenu() const { return m_helpMenu; }

public slots:
    // The caption follows the current subject file; "[No file]" when there is none.
    void setCaption(const QString &title);
    void enableView();

signals:
    // After shutdown, when the program is to end.
    void shutDown();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Frame;

    QPushButton *addButton(
        const char *name, const QString &caption, int left, int top, int width, int height);
    // Runs a button's action: no failure leaves it, and the focus is back on Paste after it.
    void runHandler(const std::function<void()> &action);

    void paste();
    void addTakeBack();
    void takeBack();
    void capture(QWidget *parent, ClipboardTiming clipboard, const QString &requestedBy = {});
    // The steps before a capture another program asked for: the bar or the open window
    // comes forward. `over` is the window to open the capture over (Open), or the open
    // window the user is to finish first (MustFinish).
    enum class CommandStart { Open, Busy, MustFinish, Ending };
    CommandStart prepareCommandCapture(QWidget *&over);
    void tellToFinish(QWidget *open);
    static bool TakesCaptureOnTop(const QWidget *window);
    static void BringForward(QWidget *window);
    void openFileList();
    void checkLinks(const QStringList &storedFiles, QWidget *over);
    void findLinks();
    void view();
    void createPage();
    void showHelpPopup(const QPoint &globalPosition);
    void showAbout();
    void toggleAlwaysOnTop();
    void rememberPosition();

    AppState &m_state;
    UserInterface &m_ui;
    SettingsBackend &m_store;
    std::unique_ptr<Frame> m_frame;
    HelpEngine m_help;
    bool m_shutDown = false;
    bool m_capturing = false;
    bool m_tellingToFinish = false;
    bool m_helpPopupAtPointer = false; // a mouse release over "&?" is opening the menu
    bool m_stopStarting = false;
    bool m_startingToPaste = false;

    QPushButton *m_paste;
    QPushButton *m_files;
    QPushButton *m_view;
    QPushButton *m_createPage;
    QPushButton *m_quit;
    QPushButton *m_helpButton;
    QMenu *m_helpMenu;
    QAction *m_alwaysOnTop;
    QAction *m_takeBack = nullptr;
};
