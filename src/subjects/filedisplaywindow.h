#pragma once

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

    // Every way of closing ends here (the menu's Close!, the close box, done()).
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppState &m_state;
    UserInterface &m_ui;
    QPlainTextEdit *m_text;
    QString m_windowFile;
    bool m_textModified = false;
    bool m_closed = false;
};
