#pragma once

#include "subjects/filedisplay.h"
#include "subjects/textfiles.h"

#include <QDialog>

struct AppState;
class QLabel;
class QPlainTextEdit;
class UserInterface;

// The viewer and editor of the current subject file (frmFileDisplay). Closing it after
// the user changed the text writes the text back to the file.
class FileDisplayWindow : public QDialog {
    Q_OBJECT
public:
    explicit FileDisplayWindow(AppState &state, UserInterface &ui, QWidget *parent = nullptr);

    bool textModified() const { return m_textModified; }

    // Every way of closing ends here (the menu's Close!, the close box, done()). A
    // changed text is written back first; the window stays open when the user returns
    // to editing or the write fails, so nothing typed is lost.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // True when the window may close.
    bool writeBack();
    // After a failed write: whether the user closes without saving.
    bool closeUnsavedAfterFailedWrite(int error);
    // When the written file would pass the load limit: whether the user closes unsaved.
    bool closeUnsavedWhenTooLong(const SubjectFileBytes &plan);

    // Another program changes the file while the viewer is open: an unedited text is
    // read again quietly; an edited one stays, and a line under it says what happened.
    void followCollection();
    void diskChanged(const QStringList &paths);
    void fileRenamed(const QString &from, const QString &to);
    void reloadQuietly();
    void showNotice(const QString &text);
    void setBoxText(const QString &fileText);

    // Before an edited text is written back: what is on disk now is merged in. False
    // result: the window stays open for editing; `write` false: it closes unsaved.
    enum class WriteBackPlan { Write, CloseUnsaved, KeepEditing };
    WriteBackPlan settleWithDisk(QString &fileText);
    WriteBackPlan askAboutUnseenDisk();
    WriteBackPlan askAboutGoneFile();

    AppState &m_state;
    UserInterface &m_ui;
    QPlainTextEdit *m_text;
    QString m_windowFile;
    ViewedFile m_viewed;
    bool m_textModified = false;
    bool m_settingText = false; // the program, not the user, changes the text
    QLabel *m_notice = nullptr;
};
