#include "subjects/namedialogs.h"

#include "common/windowhelpers.h"
#include "subjects/filenamedialog.h"
#include "subjects/renamedialog.h"

namespace {

// OK hands back the name typed, Cancel an empty one; closing through the frame leaves
// the caller's value as it was.
template <typename Dialog>
void TakeOutcome(const Dialog &dialog, const QString &typed, QString &dialogFileName)
{
    switch (dialog.outcome()) {
    case Dialog::Outcome::Ok:
        dialogFileName = typed;
        break;
    case Dialog::Outcome::Cancel:
        dialogFileName.clear();
        break;
    case Dialog::Outcome::Closed:
        break;
    }
}

} // namespace

void RunNameDialog(UserInterface::NameDialog dialog, QString &dialogFileName, QWidget *parent)
{
    if (dialog == UserInterface::NameDialog::NewFile) {
        FileNameDialog form(parent);
        PlaceForm(&form);
        form.exec();
        TakeOutcome(form, form.fileName(), dialogFileName);
    } else {
        RenameDialog form(parent);
        form.setOldFileName(dialogFileName);
        PlaceForm(&form);
        form.exec();
        TakeOutcome(form, form.newFileName(), dialogFileName);
    }
}
