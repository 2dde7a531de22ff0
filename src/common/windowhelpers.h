#pragma once

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The screen's logical DPI, for turning the layout's twips into pixels.
double ScreenDotsPerInch(const QWidget *widget = nullptr);
int Twips(double twips, const QWidget *widget = nullptr);

void PlaceInTwips(QWidget *control, int left, int top, int width, int height);

// Places a control at a position and size given in twips inside its container; returns
// the control, so that it can be placed where it is made.
template <typename Control>
Control *Place(Control *control, int left, int top, int width, int height)
{
    PlaceInTwips(control, left, top, width, height);
    return control;
}

// Moves a form (keeping its size) centred across the screen, a little above the middle.
void PlaceForm(QWidget *form);

// Moves ctl so that it sits centred across its container (the container's outer width).
void CenterHorizontally(QWidget *ctl, const QWidget *container);

void SelectAllText(QLineEdit *box);
void SelectAllText(QPlainTextEdit *box);

// Switch the window's stay-on-top state; its position and size stay as they were.
void SetTopmost(QWidget *form);
void ClearTopmost(QWidget *form);
