#pragma once

#include "capture/entryformat.h"
#include "common/appstate.h"

#include <QDialog>
#include <memory>
#include <optional>

class UserInterface;
class BrowserConversation;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QCheckBox;
class TitleFetch;

// frmInquire, "URL Vorrel": the user checks the URL, types its description, picks the
// date option and the subject file. OK (or a choice in the list) records the capture in
// the program state and reloads the chosen file; Cancel paste, Esc and closing the window
// clear the capture. Filing the entry is left to Capture.
class CaptureDialog : public QDialog {
    Q_OBJECT
public:
    CaptureDialog(AppState &state, UserInterface &ui, QWidget *parent = nullptr);
    ~CaptureDialog() override;

    // Where OK reads the time; the system clock unless a test puts in its own.
    void setClock(CaptureClock clock);
    // The conversation "Browse URL Now" holds with the browser (a fake in tests).
    void setConversation(std::unique_ptr<BrowserConversation> conversation);
    // The description box's text when the dialog opens again for an entry taken back;
    // the page's title is then not fetched.
    void setDescription(const QString &text);
    // The fetch of the page's title; present once the dialog has been painted with the
    // suggestion on, for tests to set its limits.
    TitleFetch *titleFetch() const { return m_titleFetch; }
    // The URL comes from the clipboard once the dialog is first active; an empty clipboard
    // then says "No URL to paste!" and closes it.
    void takeClipboardWhenActive() { m_clipboardPending = true; }
    // Another program asked for this capture (`who` says which): a line in the dialog says
    // so, and OK and Enter stay held back for a moment each time the dialog takes the
    // focus, so that keys typed for another window do not file it.
    void setRequestedBy(const QString &who);
    // How long OK stays held back after the dialog takes the focus.
    static constexpr int HoldBackMs = 500;
    // OK files the entry before the dialog closes, and the dialog stays open, with
    // everything typed, when it could not be written.
    void fileOnOk() { m_fileOnOk = true; }
    // The entry under capture was taken back from where `from` filed it: OK moves it
    // (MoveTakenBackCapture), and any other end of the dialog leaves it where it is.
    void moveOnOk(const AppState::FiledCapture &from)
    {
        m_fileOnOk = true;
        m_takenBack = from;
    }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void addDuplicateHint();
    void loadFileList();
    // Subject files added, renamed or removed by other programs reach the list.
    void followCollection();
    void refreshFileListFromDisk();
    void optDateTimeClick(int index, bool value);
    void list1Click();
    void timer1Timer();
    void cmdOKClick();
    void cmdnewClick();
    void cmdSelectBrowserClick();
    void cmdBrowseURLNowClick();
    int selectedDateOption() const;
    void addTitleSuggestion();
    void startTitleSuggestion();
    void chkSuggestTitleClick(bool checked);
    void putTitle(const QString &title);
    void activated();
    bool fileEntry();

    AppState &m_state;
    UserInterface &m_ui;
    CaptureClock m_clock;
    std::unique_ptr<BrowserConversation> m_conversation;
    // True while the program itself refills the list: its selection changes are no choice.
    bool m_loading = false;
    bool m_shownOnce = false;
    bool m_clipboardPending = false;
    // New... leaves the focus on OK; the dialog's return to the front must not undo that.
    bool m_okKeepsFocus = false;
    bool m_fileOnOk = false;
    std::optional<AppState::FiledCapture> m_takenBack;

    QGroupBox *m_frame3D3 = nullptr;
    QLineEdit *m_txtURL = nullptr;
    QPushButton *m_cmdSelectBrowser = nullptr;
    QPushButton *m_cmdBrowseURLNow = nullptr;
    QGroupBox *m_frame3D1 = nullptr;
    QPlainTextEdit *m_text1 = nullptr;
    QRadioButton *m_optDateTime[3] = {};
    QPushButton *m_cmdCancel = nullptr;
    QGroupBox *m_frame3D2 = nullptr;
    QComboBox *m_list1 = nullptr;
    QPushButton *m_cmdnew = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QTimer *m_timer1 = nullptr;

    QCheckBox *m_chkSuggestTitle = nullptr;
    TitleFetch *m_titleFetch = nullptr;
    // The user has changed the description: a title arriving now is dropped.
    bool m_descriptionTyped = false;
    bool m_puttingTitle = false;
    bool m_painted = false;

    QTimer *m_holdBack = nullptr;
};
