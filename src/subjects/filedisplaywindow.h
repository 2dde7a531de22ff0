#pragma once

#include "subjects/filedisplay.h"

#include <QDialog>

struct AppState;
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

    AppState &m_state;
    UserInterface &m_ui;
    QPlainTextEdit *m_text;
    QString m_windowFile;
    ViewedFile m_viewed;
    bool m_textModified = false;
};
