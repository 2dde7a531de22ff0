#include "subjects/renamedialog.h"

#include "common/windowhelpers.h"
#include "subjects/formlook.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RenameDialog::RenameDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(QStringLiteral("Rename File"));
    ApplyFormLook(this);
    setFixedSize(Twips(5535), Twips(2685));

    auto *frameOld = new QGroupBox(QStringLiteral("Existing file name:"), this);
    frameOld->setObjectName(QStringLiteral("SSFrame1"));
    frameOld->setGeometry(Twips(180), Twips(90), Twips(5145), Twips(825));
    m_lblOldFileName = new QLabel(frameOld);
    m_lblOldFileName->setObjectName(QStringLiteral("lblOldFileName"));
    m_lblOldFileName->setGeometry(Twips(225), Twips(315), Twips(4830), Twips(285));
    // A name is shown as it is, never as markup.
    m_lblOldFileName->setTextFormat(Qt::PlainText);
    // White with a thin border: reads as a field that cannot be edited.
    m_lblOldFileName->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblOldFileName->setAutoFillBackground(true);
    QPalette white = m_lblOldFileName->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_lblOldFileName->setPalette(white);

    auto *frameNew = new QGroupBox(QStringLiteral("Enter new file name:"), this);
    frameNew->setObjectName(QStringLiteral("SSFrame2"));
    frameNew->setGeometry(Twips(180), Twips(1170), Twips(5145), Twips(825));
    m_txtNewFileName = new QLineEdit(frameNew);
    m_txtNewFileName->setObjectName(QStringLiteral("txtNewFileName"));
    m_txtNewFileName->setGeometry(Twips(180), Twips(315), Twips(4830), Twips(285));

    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(Twips(180), Twips(2205), Twips(735), Twips(330));
    m_cmdCancel->setAutoDefault(false);

    m_cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOk->setGeometry(Twips(4590), Twips(2205), Twips(735), Twips(330));
    m_cmdOk->setDefault(true);

    setTabOrder(m_txtNewFileName, m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdCancel);
    m_txtNewFileName->setFocus();

    connect(m_cmdOk, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Ok;
        accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Cancel;
        reject();
    });
}

void RenameDialog::setOldFileName(const QString &name)
{
    m_lblOldFileName->setText(name);
}

QString RenameDialog::newFileName() const
{
    return m_txtNewFileName->text();
}

void RenameDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button; only the frame's close box leaves the name alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
