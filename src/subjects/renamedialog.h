#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Rename File" (frmRename): shows a subject file's name and asks for a new one. It only
// collects the name; whoever opened it checks it and renames the file.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended: by its OK or Cancel button (Enter, Esc) or through the frame.
    enum class Outcome { Closed, Ok, Cancel };

    explicit RenameDialog(QWidget *parent = nullptr);

    void setOldFileName(const QString &name);
    QString newFileName() const;
    Outcome outcome() const { return m_outcome; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_lblOldFileName;
    QLineEdit *m_txtNewFileName;
    QPushButton *m_cmdOk;
    QPushButton *m_cmdCancel;
    Outcome m_outcome = Outcome::Closed;
};
