#include "subjects/filenamedialog.h"

#include "common/windowhelpers.h"
#include "subjects/formlook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FileNameDialog::FileNameDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFileName"));
    setWindowTitle(QStringLiteral("New File"));
    ApplyFormLook(this);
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

    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(Twips(2745), Twips(675), Twips(735), Twips(315));
    m_cmdCancel->setAutoDefault(false);

    m_cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setGeometry(Twips(3555), Twips(675), Twips(435), Twips(315));
    m_cmdOk->setDefault(true);

    setTabOrder(m_txtFileName, m_cmdOk);
    setTabOrder(m_cmdOk, m_cmdCancel);
    m_txtFileName->setFocus();

    connect(m_cmdOk, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Ok;
        accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        m_outcome = Outcome::Cancel;
        reject();
    });
}

QString FileNameDialog::fileName() const
{
    return m_txtFileName->text();
}

void FileNameDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Cancel button; only the frame's close box leaves the name alone.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
