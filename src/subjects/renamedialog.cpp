/*
 * Lays out the Rename File dialog from twip coordinates: one group shows the old name in a
 * read-only label, another holds the box for the new name, and OK and Cancel from NameDialogBase
 * sit below. The caller sets the old name with setOldFileName before exec and reads newFileName
 * after it. The dialog checks nothing itself.
 */
#include "subjects/renamedialog.h"

#include "common/windowhelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>

RenameDialog::RenameDialog(QWidget *parent)
    : NameDialogBase(parent)
{
    setObjectName(QStringLiteral("frmRename"));
    setWindowTitle(QStringLiteral("Rename File"));
    setFixedSize(Twips(5535), Twips(2685));

    auto *frameOld = new QGroupBox(QStringLiteral("Existing file name:"), this);
    frameOld->setObjectName(QStringLiteral("SSFrame1"));
    frameOld->setGeometry(Twips(180), Twips(90), Twips(5145), Twips(825));
    // The label and the edit box are children of their group boxes, so their geometries count from
    // the group's corner, not the dialog's.
    m_lblOldFileName = new QLabel(frameOld);
    m_lblOldFileName->setObjectName(QStringLiteral("lblOldFileName"));
    m_lblOldFileName->setGeometry(Twips(225), Twips(315), Twips(4830), Twips(285));
    // A name is shown as it is, never as markup.
    m_lblOldFileName->setTextFormat(Qt::PlainText);
    // White with a thin border: reads as a field that cannot be edited.
    m_lblOldFileName->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Without auto-fill the label paints no background of its own, and the white Window colour set
    // below would not show.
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

    addButtons(m_txtNewFileName, QStringLiteral("cmdOK"), QRect(4590, 2205, 735, 330),
        QRect(180, 2205, 735, 330));
}

void RenameDialog::setOldFileName(const QString &name)
{
    m_lblOldFileName->setText(name);
}

QString RenameDialog::newFileName() const
{
    return m_txtNewFileName->text();
}
