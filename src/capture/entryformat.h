#pragma once

#include "common/common.h"
#include "subjects/subjectfile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct AppState;
class UserInterface;

// ---- Writing an entry ----------------------------------------------------------------

// URL "," text, the text followed by "   [" date "]" when a date is given. Blanks around
// url and text go; an empty text is replaced by the URL. A comma inside the URL is
// written as %2C, which names the same address: every reader splits the line at its
// first comma.
QString MakeEntryLine(const QString &url, const QString &text, const QString &dateTimeText);

// Whether CurrentFileName, rewritten with the entry appended, stays short enough to be
// loaded again. When it would not, the user is told why (naming the file) and False is
// returned.
bool EntryFitsFile(const AppState &state, UserInterface &ui, const QString &entryLine);

// Appends the line to CurrentFileText and rewrites CurrentFileName with the whole text.
// Nothing is written, and CurrentFileText stays as it was, while there is no current
// file (it was given up on loading) or when the entry does not fit (EntryFitsFile).
// True when the file was written.
bool AppendEntry(AppState &state, UserInterface &ui, const QString &entryLine);

// ---- Date stamps ---------------------------------------------------------------------

// The C library's date and time formats for strftime (LC_TIME's D_FMT and T_FMT).
struct DateFormats {
    QByteArray date;
    QByteArray time;
};
DateFormats LocaleDateFormats();

// The short date text of a moment.
QString ShortDateText(const QDateTime &moment, const DateFormats &formats);

// Date, a blank and the time; at exactly midnight the date alone.
QString GeneralDateText(const QDateTime &moment, const DateFormats &formats);

// The stamp for a date option: 0 general date, 1 short date, anything else none.
QString DateStampText(int dateTimeOption, const QDateTime &moment, const DateFormats &formats);

// Where the capture reads the time when the user confirms; tests put in their own.
using CaptureClock = std::function<QDateTime()>;
QDateTime SystemClock();
