#include "subjects/formlook.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace {

bool IsDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness()
        < palette.color(QPalette::WindowText).lightness();
}

} // namespace

QPalette FormPalette()
{
    const QPalette desktop = QApplication::palette();
    if (IsDark(desktop))
        return desktop;
    const QColor grey(192, 192, 192);
    // Qt works out every other colour from the face: text, fields, edges, disabled text.
    return QPalette(grey, grey);
}

void ApplyFormColours(QWidget *form)
{
    form->setPalette(FormPalette());
    form->setAutoFillBackground(true);
}

void ApplyFormLook(QWidget *form)
{
    ApplyFormColours(form);
    QFont font(QStringLiteral("MS Sans Serif"));
    // Where that face is missing, take the system's sans serif at the same size.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    form->setFont(font);
}
