#pragma once

#include "common/common.h"

#include <QString>
#include <QStringView>

// HTML list markup for a page body of one link per line.

// "<LI>" at the start of the text and after every LF that is not its last character;
// CR LF appended when the result does not end with LF. Only LF starts a new item.
QString AddListItemTags(QStringView text);

// The same, appended to out. Tagging a body line by line, each line ending in LF, gives
// what tagging the whole body gives.
void AppendListItemTags(QString &out, QStringView text);

// The body, trimmed of blanks, with its items tagged, between "<OL>" and "</OL>".
QString NumberedList(QStringView body);

// The same between "<UL>" and "</UL>".
QString UnnumberedList(QStringView body);
