#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "New File" (frmFileName): asks for the name of a new subject file. It only collects the
// name; whoever opened it checks the name and makes the file.
class FileNameDialog : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended: by its OK or Cancel button (Enter, Esc) or through the frame.
    enum class Outcome { Closed, Ok, Cancel };

    explicit FileNameDialog(QWidget *parent = nullptr);

    QString fileName() const;
    Outcome outcome() const { return m_outcome; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_txtFileName;
    QPushButton *m_cmdOk;
    QPushButton *m_cmdCancel;
    Outcome m_outcome = Outcome::Closed;
};
