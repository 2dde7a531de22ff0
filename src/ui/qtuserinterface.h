#pragma once

#include "common/userinterface.h"

#include <QObject>
#include <QPointer>

class QWidget;

// The user-interface services on real windows: QMessageBox, QFileDialog, the name
// dialogs, the override cursor and the clipboard. The main window follows the current
// subject file through the two signals.
class QtUserInterface : public QObject, public UserInterface {
    Q_OBJECT
public:
    explicit QtUserInterface(QObject *parent = nullptr);

    Answer showMessage(Icon icon, const QString &title, const QString &text,
        Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::Ok) override;
    QString askOpenFileName(const FileDialogRequest &request) override;
    QString askSaveFileName(const FileDialogRequest &request) override;
    void askName(NameDialog dialog, QString &dialogFileName) override;
    Cursor cursor() const override;
    void setCursor(Cursor cursor) override;
    void processEvents() override;
    QString clipboardText() override;
    void setMainWindowTitle(const QString &title) override;
    void enableViewButton() override;

    // From now on nothing is asked: the program is ending. A message goes to the log and
    // counts as answered with Esc; a file or name dialog as cancelled.
    void stopAsking();

    // Qt's name filters from "description|pattern|..." pairs.
    static QStringList NameFilters(const QString &filter);
    // For each of those filters, whether it stands for the programs ("*.exe"): such a
    // filter shows the files that may be executed.
    static QList<bool> ProgramFilters(const QString &filter);

signals:
    void mainWindowTitleChanged(const QString &title);
    void viewButtonEnabled();

private:
    // The window a dialog belongs to: the active modal window, else the active window.
    static QWidget *DialogParent();

    bool m_stopped = false;
};
