#pragma once

#include "subjects/namedialogbase.h"

class QLabel;
class QLineEdit;

// "Rename File" (frmRename): shows a subject file's name and asks for a new one. It only
// collects the name; whoever opened it checks it and renames the file.
class RenameDialog : public NameDialogBase {
    Q_OBJECT
public:
    explicit RenameDialog(QWidget *parent = nullptr);

    void setOldFileName(const QString &name);
    QString newFileName() const;

private:
    QLabel *m_lblOldFileName;
    QLineEdit *m_txtNewFileName;
};
