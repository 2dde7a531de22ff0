#pragma once

// The user-interface services for the benchmarks, which run without windows.

#include "common/userinterface.h"

#include <cstdio>

// Messages go to stderr; every dialog is cancelled. A message means the run failed.
class ConsoleUserInterface : public UserInterface {
public:
    Answer showMessage(Icon, const QString &title, const QString &text, Buttons, Answer) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        ++messages;
        return Answer::Ok;
    }
    QString askOpenFileName(const FileDialogRequest &) override { return QString(); }
    QString askSaveFileName(const FileDialogRequest &) override { return QString(); }
    void askName(NameDialog, QString &dialogFileName) override { dialogFileName.clear(); }
    Cursor cursor() const override { return m_cursor; }
    void setCursor(Cursor cursor) override { m_cursor = cursor; }
    void processEvents() override { }
    QString clipboardText() override { return QString(); }
    void setMainWindowTitle(const QString &) override { }
    void enableViewButton() override { }

    int messages = 0;

private:
    Cursor m_cursor = Cursor::Default;
};
