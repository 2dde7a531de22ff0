#pragma once

class QWidget;

// The look the program's small windows share: a light grey face and one small font on
// every control.
void ApplyFormLook(QWidget *form);
