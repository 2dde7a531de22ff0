#pragma once

#include <QFrame>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <functional>

class QLineEdit;
class QPalette;
class QPlainTextEdit;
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

// A 3-D panel: a frame drawn raised or sunken, one pixel wide.
QFrame *MakePanel(QWidget *parent, const QString &name, QFrame::Shadow shadow = QFrame::Raised);

// The screen's logical DPI, for turning the layout's twips into pixels.
double ScreenDotsPerInch(const QWidget *widget = nullptr);
int Twips(double twips, const QWidget *widget = nullptr);

// Where a top-level window goes, worked out from its outer size (frame included) and the
// frame's margins: the top left corner of its frame.
using FramePlacement = std::function<QPoint(const QSize &frameSize, const QMargins &frame)>;

// The frame the window manager puts around a top-level window. It is known only once the
// window has been framed; until then the window it belongs to (its parent's) is the best
// guess, since the program's windows get one decoration, and without one it is none.
QMargins FrameMargins(const QWidget *form);

// Moves a top-level window, keeping its size, so that its frame's corner lands where `place`
// says. When the real frame differs from the guess, the window is moved once more, by the
// difference, as soon as the frame arrives after showing: a caller's own later move is kept.
void PlaceByFrame(QWidget *form, const FramePlacement &place);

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
