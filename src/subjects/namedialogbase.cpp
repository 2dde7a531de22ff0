/*
 * Builds the frame that the name dialogs share: a fixed-size dialog in the program's form look,
 * plus the Cancel and OK pair that a subclass adds once it has made its name box. Each button
 * records its outcome before closing. That lets outcome() tell OK, Cancel and a close through the
 * frame apart. Esc is routed through the Cancel button.
 */
#include "subjects/namedialogbase.h"

#include "common/windowhelpers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

namespace {

QRect ToPixels(const QRect &twips)
{
    return QRect(Twips(twips.x()), Twips(twips.y()), Twips(twips.width()), Twips(twips.height()));
}

} // namespace

NameDialogBase::NameDialogBase(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    ApplyFormLook(this);
}

void NameDialogBase::addButtons(
    QLineEdit *nameBox, const QString &okName, const QRect &okTwips, const QRect &cancelTwips)
{
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(ToPixels(cancelTwips));
    // Without auto-default, Cancel never takes over Enter when it has the focus, so Enter presses
    // OK from anywhere in the dialog.
    m_cmdCancel->setAutoDefault(false);

    m_cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdOk->setObjectName(okName);
    m_cmdOk->setGeometry(ToPixels(okTwips));
    m_cmdOk->setDefault(true);

    // As the eye goes: the name, then the buttons from the left (Cancel, then OK).
    setTabOrder(nameBox, m_cmdCancel);
    setTabOrder(m_cmdCancel, m_cmdOk);
    nameBox->setFocus();

    connect(m_cmdOk, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Ok;
        accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Cancel;
        reject();
    });
}

void NameDialogBase::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button; only the frame's close box leaves the name alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_cmdCancel) {
        m_cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
