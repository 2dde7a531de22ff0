#include "capture/entryformat.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/textfiles.h"

#include <ctime>
#include <langinfo.h>
#include <vector>

namespace {

QString FormatMoment(const QByteArray &format, const std::tm &parts)
{
    if (format.isEmpty())
        return QString();
    // strftime gives 0 both for "too small" and for an empty result: grow a few times,
    // then take the result as empty.
    std::vector<char> buffer(128);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const std::size_t length
            = std::strftime(buffer.data(), buffer.size(), format.constData(), &parts);
        if (length > 0)
            return QString::fromLocal8Bit(buffer.data(), qsizetype(length));
        buffer.resize(buffer.size() * 4);
    }
    return QString();
}

// The moment broken down in local time, as strftime wants it (with zone and DST).
std::tm LocalParts(const QDateTime &moment)
{
    const std::time_t seconds = std::time_t(moment.toSecsSinceEpoch());
    std::tm parts{};
    if (!localtime_r(&seconds, &parts)) {
        const QDate date = moment.date();
        const QTime time = moment.time();
        parts.tm_year = date.year() - 1900;
        parts.tm_mon = date.month() - 1;
        parts.tm_mday = date.day();
        parts.tm_wday = date.dayOfWeek() % 7;
        parts.tm_yday = date.dayOfYear() - 1;
        parts.tm_hour = time.hour();
        parts.tm_min = time.minute();
        parts.tm_sec = time.second();
        parts.tm_isdst = -1;
    }
    return parts;
}

} // namespace

QString MakeEntryLine(const QString &url, const QString &text, const QString &dateTimeText)
{
    const QString trimmedUrl = TrimBlanks(url).toString();
    QString entryText = TrimBlanks(text).toString();
    if (entryText.isEmpty())
        entryText = trimmedUrl;
    if (!dateTimeText.isEmpty())
        entryText += QStringLiteral("   [") + dateTimeText + QLatin1Char(']');
    // The text may hold commas: it is everything after the first one.
    return UrlForEntry(trimmedUrl) + QLatin1Char(',') + entryText;
}

namespace {

// The file the current text was loaded from, where it is written back.
QString LoadedPath(const AppState &state)
{
    return state.loadedFrom.isEmpty() ? state.currentFileName : state.loadedFrom;
}

// The size is that of the bytes to be written: a file in the Windows code page that must
// turn to UTF-8 for the entry grows by more than the entry.
bool PlanFits(const AppState &state, UserInterface &ui, const SubjectFileBytes &plan)
{
    const qint64 length = plan.bytes.size();
    if (FitsLoadLimit(length))
        return true;
    // The program never writes a file it could not load again: the entry would be
    // filed once and the file lost to every later capture and to the viewer.
    ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("File Error"),
        QStringLiteral("Sorry...maximum allowable file length is just under 32K.\r\n\r\n"
                       "With this entry your file %1 (length = %2 bytes) would be too big. "
                       "Please paste into another file, or create one with \"New...\".")
                .arg(BaseName(state.currentFileName))
                .arg(length)
            + (plan.turnedToUtf8
                    ? QStringLiteral("\r\n\r\nThe entry holds characters the Windows code page "
                                     "of the file lacks, so the whole file would turn to "
                                     "UTF-8, which takes more bytes.")
                    : QString()));
    return false;
}

} // namespace

bool EntryFitsFile(const AppState &state, UserInterface &ui, const QString &entryLine)
{
    return PlanFits(state, ui,
        PlanSubjectFile(LoadedPath(state), TextAfterAppend(state.currentFileText, entryLine)));
}

bool AppendEntry(AppState &state, UserInterface &ui, const QString &entryLine)
{
    // The file was given up when it could not be loaded in full: writing our text over
    // it would lose what it holds.
    if (state.currentFileName.isEmpty())
        return false;
    const QString path = WriteBackPath(state);
    const QString text = TextAfterAppend(state.currentFileText, entryLine);
    const SubjectFileBytes plan = PlanSubjectFile(path, text);
    if (!PlanFits(state, ui, plan))
        return false;
    FailureTrap trap(ui);
    BusyCursor busy(ui);
    if (!trap.run([&] { WriteSubjectFileBytesOrThrow(path, plan.bytes); }))
        return false;
    state.currentFileText = text;
    if (plan.turnedToUtf8)
        ShowTurnedToUtf8(ui, BaseName(state.currentFileName), plan.bytes.size());
    return true;
}

DateFormats LocaleDateFormats()
{
    return { QByteArray(nl_langinfo(D_FMT)), QByteArray(nl_langinfo(T_FMT)) };
}

QString ShortDateText(const QDateTime &moment, const DateFormats &formats)
{
    return FormatMoment(formats.date, LocalParts(moment));
}

QString GeneralDateText(const QDateTime &moment, const DateFormats &formats)
{
    const std::tm parts = LocalParts(moment);
    const QString date = FormatMoment(formats.date, parts);
    if (parts.tm_hour == 0 && parts.tm_min == 0 && parts.tm_sec == 0)
        return date;
    const QString time = FormatMoment(formats.time, parts);
    if (time.isEmpty())
        return date;
    return date + QLatin1Char(' ') + time;
}

QString DateStampText(int dateTimeOption, const QDateTime &moment, const DateFormats &formats)
{
    switch (dateTimeOption) {
    case 0:
        return GeneralDateText(moment, formats);
    case 1:
        return ShortDateText(moment, formats);
    default:
        return QString();
    }
}

QDateTime SystemClock()
{
    return QDateTime::currentDateTime();
}
