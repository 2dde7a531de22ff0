#include "capture/entryformat.h"

#include "common/appstate.h"
#include "common/userinterface.h"
#include "subjects/textfiles.h"

#include <langinfo.h>

#include <ctime>
#include <vector>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Only the blank counts: tabs and line breaks are part of what the user captured.
QString TrimBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start).toString();
}

QString FormatMoment(const QByteArray &format, const std::tm &parts)
{
    if (format.isEmpty())
        return QString();
    // strftime gives 0 both for "too small" and for an empty result: grow a few times,
    // then take the result as empty.
    std::vector<char> buffer(128);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const std::size_t length =
            std::strftime(buffer.data(), buffer.size(), format.constData(), &parts);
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
    std::tm parts {};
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
    const QString trimmedUrl = TrimBlanks(url);
    QString entryText = TrimBlanks(text);
    if (entryText.isEmpty())
        entryText = trimmedUrl;
    if (!dateTimeText.isEmpty())
        entryText += QStringLiteral("   [") + dateTimeText + QLatin1Char(']');
    return trimmedUrl + QLatin1Char(',') + entryText;
}

void AppendEntry(AppState &state, UserInterface &ui, const QString &entryLine)
{
    if (!state.currentFileText.endsWith(CrLf))
        state.currentFileText += CrLf;
    state.currentFileText += entryLine + CrLf;
    // The file was given up when it could not be loaded in full: writing our text over
    // it would lose what it holds.
    if (!state.currentFileName.isEmpty() && !state.currentFileText.isEmpty())
        WriteTextFile(ui, state.currentFileName, state.currentFileText);
}

std::optional<EntryParts> ReadEntryLine(const QString &line)
{
    const QString trimmed = TrimBlanks(line);
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    EntryParts parts;
    if (comma < 0) {
        parts.url = trimmed;
    } else {
        parts.url = TrimBlanks(QStringView(trimmed).left(comma));
        parts.text = TrimBlanks(QStringView(trimmed).mid(comma + 1));
    }
    if (parts.url.isEmpty())
        return std::nullopt;
    if (parts.text.isEmpty())
        parts.text = parts.url;
    return parts;
}

QList<EntryParts> ReadEntries(const QString &fileText)
{
    QList<EntryParts> entries;
    const qsizetype n = fileText.size();
    qsizetype start = 0;
    auto take = [&](qsizetype end) {
        if (auto entry = ReadEntryLine(fileText.mid(start, end - start)))
            entries.append(*entry);
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (fileText.at(i) != QLatin1Char('\r'))
            continue;
        take(i);
        if (i + 1 < n && fileText.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n);
    return entries;
}

DateFormats LocaleDateFormats()
{
    return {QByteArray(nl_langinfo(D_FMT)), QByteArray(nl_langinfo(T_FMT))};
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
    case 0: return GeneralDateText(moment, formats);
    case 1: return ShortDateText(moment, formats);
    default: return QString();
    }
}

QDateTime SystemClock()
{
    return QDateTime::currentDateTime();
}

QString UrlFromClipboard(const QString &clipboardText)
{
    // Programs on this platform end lines with LF; the capture's rules speak of CR LF.
    QString text;
    text.reserve(clipboardText.size());
    const qsizetype n = clipboardText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = clipboardText.at(i);
        if (c == QLatin1Char('\r')) {
            text += CrLf;
            if (i + 1 < n && clipboardText.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            text += CrLf;
        } else {
            text += c;
        }
    }
    text = TrimBlanks(text);
    while (text.endsWith(CrLf)) {
        text.chop(2);
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
    }
    return text;
}

void ShowNoFileMessage(UserInterface &ui)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
                   QStringLiteral("Unable to paste. No file has been selected, so there is "
                                  "nothing to paste into.\r\n\r\n"
                                  "You can use the \"File...\" button to select a file."));
}

bool BeginCapture(AppState &state, UserInterface &ui)
{
    if (state.currentFileName.isEmpty()) {
        ShowNoFileMessage(ui);
        return false;
    }
    state.captureUrl = UrlFromClipboard(ui.clipboardText());
    if (state.captureUrl.isEmpty()) {
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL VORREL"),
                       QStringLiteral("No URL to paste!"));
        return false;
    }
    state.captureText = state.captureUrl;
    return true;
}

void FileCapture(AppState &state, UserInterface &ui)
{
    if (TrimBlanks(state.captureUrl).isEmpty())
        return;
    AppendEntry(state, ui,
                MakeEntryLine(state.captureUrl, state.captureText, state.captureDateStamp));
}
