#pragma once

#include <QDialog>
#include <memory>

struct AppState;
class BrowserConversation;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class UserInterface;

// Puts a page into the page creator's text box (Text1), replacing what was there. A page
// moved in is converted in its own memory.
void ShowPageText(QPlainTextEdit *box, QString page);

// "URL Vorrel 95 - WWW Page Creator" (frmAutoPageCreate): turns the current subject file
// into a web page, shows its HTML for editing, saves it and shows it in the browser.
// Opens compact; the first page created expands it to show the page text.
class PageCreatorWindow : public QDialog {
    Q_OBJECT
public:
    PageCreatorWindow(AppState &state, UserInterface &ui, QWidget *parent = nullptr);
    ~PageCreatorWindow() override;

    // The window talks to the browser through its own conversation; tests give it one
    // with a short time-out.
    void setConversation(std::unique_ptr<BrowserConversation> conversation);

    bool isExpanded() const { return m_expanded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPage();
    void savePage();
    void openBrowser();
    void chooseBrowser();

    // Text1's text with CR LF line ends, trimmed of blanks.
    QString pageText() const;
    bool refuseEmptyPage(const QString &text);
    void expand();
    void showBelowLine(bool shown);
    int frameHeight() const;

    AppState &m_state;
    UserInterface &m_ui;
    std::unique_ptr<BrowserConversation> m_conversation;
    bool m_expanded = false;
    int m_initialHeight = 0; // outer height as loaded, in pixels

    QLineEdit *m_txtTitle;
    QLineEdit *m_txtHeading1;
    QLineEdit *m_txtSubHead;
    QCheckBox *m_chkSeparator[2];
    QRadioButton *m_optUnnumbered;
    QRadioButton *m_optNumbered;
    QCheckBox *m_chkUseSpaces;
    QPushButton *m_cmdCreateInvisible;
    QPlainTextEdit *m_text1;
    QPushButton *m_cmdCreatePage;
    QPushButton *m_cmdSave;
    QPushButton *m_cmdExit;
    QPushButton *m_cmdBrowser;
    QPushButton *m_cmdChooseBrowser;
};
