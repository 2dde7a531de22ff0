#pragma once

#include "common/common.h"

#include <QString>

// HTML list markup for a page body of one link per line. All three take the text by
// value and work in its buffer: a page body can be many megabytes, and a copy per step
// would multiply the memory a large subject file needs.

// "<LI>" at the start of the text and after every LF that is not its last character;
// CR LF appended when the result does not end with LF. Only LF starts a new item.
QString AddListItemTags(QString text);

// The body, trimmed of blanks, with its items tagged, between "<OL>" and "</OL>".
QString NumberedList(QString body);

// The same between "<UL>" and "</UL>".
QString UnnumberedList(QString body);


// Puts prefix in front of the text and suffix after it, growing the text's own buffer.
void SurroundInPlace(QString &text, QStringView prefix, QStringView suffix);
