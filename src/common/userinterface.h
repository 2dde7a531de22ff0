#pragma once

#include <QString>

// What core procedures need from the screen: messages, file and name dialogs, the
// application-wide mouse pointer, letting pending events run, the clipboard, and the
// two things the main window shows about the current subject file. The program uses the
// Qt implementation (QtUserInterface); tests use a scripted one.
class UserInterface {
public:
    enum class Icon { None, Information, Exclamation, Question, Critical };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Cursor { Default, Busy };
    enum class NameDialog { NewFile, Rename };

    // The common dialog's properties as the file dialogs set them.
    struct FileDialogRequest {
        QString title;
        QString filter; // "description|pattern|description|pattern"
        int filterIndex = 1;
        bool hideReadOnly = false;
        bool pathMustExist = false;
        bool fileMustExist = false;
        bool noChangeDirectory = false;
        bool overwritePrompt = false; // a save asks before replacing an existing file
        QString fileName;
        QString initialDirectory;
    };

    virtual ~UserInterface() = default;

    // Shows a message box and waits for the answer. `defaultAnswer` picks the default
    // button where the box has more than one.
    virtual Answer showMessage(Icon icon, const QString &title, const QString &text,
        Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::Ok)
        = 0;

    // Empty when the user cancelled.
    virtual QString askOpenFileName(const FileDialogRequest &request) = 0;
    virtual QString askSaveFileName(const FileDialogRequest &request) = 0;

    // Runs "New File" or "Rename File" modally. In: the caller's DialogFileName; out: the
    // name the dialog leaves in it.
    virtual void askName(NameDialog dialog, QString &dialogFileName) = 0;

    virtual Cursor cursor() const = 0;
    virtual void setCursor(Cursor cursor) = 0;

    // "Let pending window events run".
    virtual void processEvents() = 0;

    virtual QString clipboardText() = 0;

    // The main window's caption and its View button follow the current subject file.
    virtual void setMainWindowTitle(const QString &title) = 0;
    virtual void enableViewButton() = 0;
};

// Sets the hourglass for a scope and puts back the pointer that was there before.
class BusyCursor {
public:
    explicit BusyCursor(UserInterface &ui)
        : m_ui(ui)
        , m_previous(ui.cursor())
    {
        m_ui.setCursor(UserInterface::Cursor::Busy);
    }
    ~BusyCursor() { m_ui.setCursor(m_previous); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    UserInterface &m_ui;
    UserInterface::Cursor m_previous;
};
