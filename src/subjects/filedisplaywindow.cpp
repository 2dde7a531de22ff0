#include "subjects/filedisplaywindow.h"

#include "common/appstate.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "common/windowhelpers.h"
#include "subjects/filedisplay.h"
#include "subjects/formlook.h"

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

    m_windowFile = m_state.currentFileName;
    m_text->setPlainText(BoxTextFromFileText(m_state.currentFileText));
    setWindowTitle(m_windowFile);
    // Only what the user does from here on counts as a change.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_textModified = true; });

    adjustSize();
    PlaceForm(this);
    m_text->setFocus();
}

void FileDisplayWindow::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        FailureTrap trap(m_ui);
        trap.run([&] {
            if (m_textModified)
                SaveEditedText(m_state, m_ui, m_windowFile,
                    FileTextFromBoxText(m_text->document()->toRawText()));
        });
    }
    // Closing is never refused; the window forgets its file.
    m_windowFile.clear();
    QDialog::done(result);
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
