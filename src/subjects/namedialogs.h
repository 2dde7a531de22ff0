#pragma once

#include "common/userinterface.h"

class QWidget;

// Shows "New File" (frmFileName) or "Rename File" (frmRename) modally, placed with
// PlaceForm. In: DialogFileName as the caller set it; out: the typed name on OK, empty on
// Cancel, unchanged when the dialog is closed any other way.
void RunNameDialog(UserInterface::NameDialog dialog, QString &dialogFileName, QWidget *parent);
