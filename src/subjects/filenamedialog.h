#pragma once

#include "subjects/namedialogbase.h"

class QLineEdit;

// "New File" (frmFileName): asks for the name of a new subject file. It only collects the
// name; whoever opened it checks the name and makes the file.
class FileNameDialog : public NameDialogBase {
    Q_OBJECT
public:
    explicit FileNameDialog(QWidget *parent = nullptr);

    QString fileName() const;

private:
    QLineEdit *m_txtFileName;
};
