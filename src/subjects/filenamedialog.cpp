#include "subjects/filenamedialog.h"

#include "common/windowhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QRect>

FileNameDialog::FileNameDialog(QWidget *parent)
    : NameDialogBase(parent)
{
    setObjectName(QStringLiteral("frmFileName"));
    setWindowTitle(QStringLiteral("New File"));
    setFixedSize(Twips(4080), Twips(1200));

    auto *label = new QLabel(QStringLiteral("Enter the file name:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(Twips(135), Twips(90), Twips(1455), Twips(255));
    // Our sans serif runs wider than the face the layout was drawn for; the row is free
    // to the right, so let the caption have the room it needs.
    label->resize(qMax(label->width(), label->sizeHint().width()), label->height());

    m_txtFileName = new QLineEdit(this);
    m_txtFileName->setObjectName(QStringLiteral("txtFileName"));
    m_txtFileName->setGeometry(Twips(135), Twips(315), Twips(3855), Twips(285));

    addButtons(m_txtFileName, QStringLiteral("cmdOk"), QRect(3555, 675, 435, 315),
        QRect(2745, 675, 735, 315));
}

QString FileNameDialog::fileName() const
{
    return m_txtFileName->text();
}
