#include "common/windowhelpers.h"

#include "common/common.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>

namespace {

QScreen *ScreenOf(const QWidget *widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

void SetStaysOnTop(QWidget *form, bool on)
{
    const QRect geometry = form->geometry();
    const bool visible = form->isVisible();
    // Changing window flags re-creates the native window; put back where it was.
    form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    form->setGeometry(geometry);
    if (visible)
        form->show();
}

} // namespace

double ScreenDotsPerInch(const QWidget *widget)
{
    const QScreen *screen = ScreenOf(widget);
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int Twips(double twips, const QWidget *widget)
{
    return qRound(TwipsToPixels(twips, ScreenDotsPerInch(widget)));
}

void PlaceInTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(
        Twips(left, control), Twips(top, control), Twips(width, control), Twips(height, control));
}

void PlaceForm(QWidget *form)
{
    const QScreen *screen = ScreenOf(form);
    if (!screen)
        return;
    const QRect available = screen->geometry();
    const QSize frame = form->frameGeometry().size();
    const QPointF at = PlaceFormPosition(available.width(), available.height(), frame.width(),
                                         frame.height());
    form->move(available.topLeft() + at.toPoint());
}

void CenterHorizontally(QWidget *ctl, const QWidget *container)
{
    ctl->move((container->width() - ctl->width()) / 2, ctl->y());
}

void SelectAllText(QLineEdit *box)
{
    box->selectAll();
}

void SelectAllText(QPlainTextEdit *box)
{
    box->selectAll();
}

void SetTopmost(QWidget *form)
{
    SetStaysOnTop(form, true);
}

void ClearTopmost(QWidget *form)
{
    SetStaysOnTop(form, false);
}
