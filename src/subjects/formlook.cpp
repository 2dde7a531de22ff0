#include "subjects/formlook.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

void ApplyFormLook(QWidget *form)
{
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    // Where that face is missing, take the system's sans serif at the same size.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    form->setFont(font);
}
