#pragma once

#include <QList>

class QAbstractButton;

// What the program adds to Qt's controls.

// The program's look over the desktop's style: check boxes and option buttons whose box
// stands out from the window on a dark desktop as on a light one. Once, at start.
void ApplyProgramStyle();

// Tab into a group of option buttons lands on the one chosen, whichever it is, and Tab
// from there leaves the group; the arrow keys move the choice within it.
void TabToChosenOption(const QList<QAbstractButton *> &options);
