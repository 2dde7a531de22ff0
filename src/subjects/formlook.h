#pragma once

class QPalette;
class QWidget;

// The colours of the program's windows, always a whole palette. On a light desktop: the light
// grey face (192, 192, 192) with every colour that goes with it (black text, white fields,
// grey 3-D edges). On a dark desktop: the desktop's own palette, whole, so that no text ends
// up light on light grey.
QPalette FormPalette();
void ApplyFormColours(QWidget *form);

// The look the program's small windows share: their colours and one small font on every
// control.
void ApplyFormLook(QWidget *form);
