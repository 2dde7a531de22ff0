#pragma once

#include "common/userinterface.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

// The user-interface services for core tests: every message is recorded with its icon,
// title and text, and answers come from queues the test fills. An empty queue answers
// as the Esc key would (Cancel/No, an empty file name, the dialog closed).
class ScriptedUserInterface : public UserInterface {
public:
    struct Message {
        Icon icon;
        QString title;
        QString text;
        Buttons buttons;
        Answer defaultAnswer;
        Cursor cursorWhileShown;
    };
    struct NameRequest {
        NameDialog dialog;
        QString given; // DialogFileName when the dialog opened
    };

    Answer showMessage(Icon icon, const QString &title, const QString &text,
        Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::Ok) override;
    QString askOpenFileName(const FileDialogRequest &request) override;
    QString askSaveFileName(const FileDialogRequest &request) override;
    void askName(NameDialog dialog, QString &dialogFileName) override;
    Cursor cursor() const override { return currentCursor; }
    void setCursor(Cursor cursor) override;
    void processEvents() override;
    QString clipboardText() override { return clipboard; }
    void setMainWindowTitle(const QString &title) override { titles.append(title); }
    void enableViewButton() override { ++viewEnabledCount; }

    // What the test saw.
    QList<Message> messages;
    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;
    QList<NameRequest> nameRequests;
    QStringList titles;
    int viewEnabledCount = 0;
    int processEventsCount = 0;
    QList<Cursor> cursorChanges;

    // What the test answers.
    QQueue<Answer> answers;
    QQueue<QString> openAnswers;
    QQueue<QString> saveAnswers;
    // An answer for a name dialog; a default-constructed optional-like flag: `closed`
    // leaves DialogFileName as it was (the window closed through its frame).
    struct NameAnswer {
        QString name;
        bool closed = false;
    };
    QQueue<NameAnswer> nameAnswers;
    QString clipboard;
    Cursor currentCursor = Cursor::Default;
    // Runs inside processEvents, for tests that change the world while events run.
    std::function<void()> onProcessEvents;

    // Convenience for assertions.
    QStringList messageTexts() const;
    const Message &lastMessage() const { return messages.constLast(); }
};
