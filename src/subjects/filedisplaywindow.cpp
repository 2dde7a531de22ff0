#include "subjects/filedisplaywindow.h"

#include "common/appstate.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "common/windowhelpers.h"
#include "subjects/formlook.h"
#include "subjects/textboxmarks.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

FileDisplayWindow::FileDisplayWindow(AppState &state, UserInterface &ui, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_state(state)
    , m_ui(ui)
{
    BusyCursor busy(m_ui);
    setObjectName(QStringLiteral("frmFileDisplay"));
    ApplyFormLook(this);

    auto *menuBar = new QMenuBar(this);
    QAction *mnuClose = menuBar->addAction(QStringLiteral("&Close!"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    connect(mnuClose, &QAction::triggered, this, &QWidget::close);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setFixedSize(Twips(7365), Twips(4020));

    // Text1 always covers the whole client area below the menu bar.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_text);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // What is on disk now, not the text in memory: another program may have added to it.
    m_windowFile = m_state.currentFileName;
    m_viewed = ReadViewedFile(m_state, m_ui, m_windowFile);
    ShowTextInBox(m_text, m_viewed.text);
    setWindowTitle(m_windowFile);
    // Only what the user does from here on counts as a change.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_textModified = true; });

    adjustSize();
    PlaceForm(this);
    m_text->setFocus();
}

void FileDisplayWindow::done(int result)
{
    if (m_textModified && !m_windowFile.isEmpty() && !writeBack())
        return;
    m_textModified = false;
    m_windowFile.clear();
    QDialog::done(result);
}

bool FileDisplayWindow::writeBack()
{
    const QString fileText = TextFromBox(m_text);
    if (DiskChangedSinceViewed(m_viewed)) {
        const UserInterface::Answer answer = m_ui.showMessage(UserInterface::Icon::Question,
            QStringLiteral("URL Vorrel 95"), DiskChangedQuestion(m_viewed, m_windowFile),
            UserInterface::Buttons::YesNoCancel, UserInterface::Answer::Cancel);
        if (answer == UserInterface::Answer::No)
            return true;
        if (answer != UserInterface::Answer::Yes)
            return false;
    }
    FailureTrap trap(m_ui);
    {
        BusyCursor busy(m_ui);
        trap.run([&] { WriteEditedText(m_state, m_viewed, fileText); });
    }
    if (!trap.hasPending())
        return true;
    const int error = trap.pending();
    trap.clear();
    ReportError(m_ui, error,
        QStringLiteral("The file %1 was not written. Your text is still in the viewer: close "
                       "it to try again, or copy the text to keep it.")
            .arg(m_windowFile));
    return false;
}

void FileDisplayWindow::keyPressEvent(QKeyEvent *event)
{
    // The viewer has no cancel button: Esc does not close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
