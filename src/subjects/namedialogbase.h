#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRect;

// What "New File" and "Rename File" share: OK (the default button, Enter) and Cancel
// (Esc) after the name box, and how the dialog ended.
class NameDialogBase : public QDialog {
    Q_OBJECT
public:
    // By its OK or Cancel button, or through the frame.
    enum class Outcome { Closed, Ok, Cancel };

    Outcome outcome() const { return m_outcome; }

protected:
    explicit NameDialogBase(QWidget *parent);

    // Places the two buttons (geometry in twips) and puts them after the name box in the
    // tab order; the name box takes the focus.
    void addButtons(
        QLineEdit *nameBox, const QString &okName, const QRect &okTwips, const QRect &cancelTwips);

    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    Outcome m_outcome = Outcome::Closed;
};
