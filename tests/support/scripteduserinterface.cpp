/*
 * Records each request the code makes and answers it from the matching queue the test filled. When
 * that queue is empty, the answer is what Esc would give. Nothing here shows a window, so a core
 * test can run a whole dialog sequence and then inspect the recorded lists.
 */
#include "scripteduserinterface.h"

UserInterface::Answer ScriptedUserInterface::showMessage(
    Icon icon, const QString &title, const QString &text, Buttons buttons, Answer defaultAnswer)
{
    // The cursor in force is stored with the message, so a test can check which cursor was showing
    // while the message was up.
    messages.append({ icon, title, text, buttons, defaultAnswer, currentCursor });
    if (!answers.isEmpty())
        return answers.dequeue();
    // Scripted answers come first; otherwise an Ok-only box answers Ok, Yes/No answers No, and
    // every other set answers Cancel.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString ScriptedUserInterface::askOpenFileName(const FileDialogRequest &request)
{
    openRequests.append(request);
    return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
}

QString ScriptedUserInterface::askSaveFileName(const FileDialogRequest &request)
{
    saveRequests.append(request);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

void ScriptedUserInterface::askName(NameDialog dialog, QString &dialogFileName)
{
    nameRequests.append({ dialog, dialogFileName });
    if (nameAnswers.isEmpty()) {
        // An empty queue clears DialogFileName, the same result as pressing Cancel.
        dialogFileName.clear(); // Cancel
        return;
    }
    const NameAnswer answer = nameAnswers.dequeue();
    // A closed answer leaves the caller's DialogFileName unchanged.
    if (!answer.closed)
        dialogFileName = answer.name;
}

void ScriptedUserInterface::setCursor(Cursor cursor)
{
    currentCursor = cursor;
    cursorChanges.append(cursor);
}

void ScriptedUserInterface::processEvents()
{
    ++processEventsCount;
    if (onProcessEvents)
        onProcessEvents();
}

QStringList ScriptedUserInterface::messageTexts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts.append(m.text);
    return texts;
}
