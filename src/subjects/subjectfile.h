#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

// How every part of the program takes a subject file apart: its lines come from
// TextLineReader (subjects/textlines.h), and each line is an entry or nothing by
// EntryOfLine. No other code splits a subject file or an entry.

// The longest subject file the program loads, for a capture or the viewer, and so the
// longest it writes. The page and Find read longer files too.
constexpr qint64 MaxTextFileLength = 32000;

// Whether a subject file of this many bytes can be loaded.
constexpr bool FitsLoadLimit(qint64 bytes)
{
    return bytes <= MaxTextFileLength;
}

struct EntryParts {
    QStringView url;
    QStringView text;
};

// One line (without its line break) as an entry: split at its first comma (no comma: all
// of it is the URL), both parts trimmed, an empty text replaced by the URL. Nothing for a
// line without a URL: a blank line, a line of blanks, a line that starts with a comma.
std::optional<EntryParts> EntryOfLine(QStringView line);

// A URL as an entry line holds it: the entry splits at its first comma, so a comma inside
// the URL is written %2C, which reads back as the same address.
QString UrlForEntry(QStringView url);

struct FiledEntry {
    QString url;
    QString text;
};

// The same, as strings of their own.
std::optional<FiledEntry> ReadEntryLine(QStringView line);

// Calls entry(url, text) for every entry of the subject file at path, in file order.
// Nothing is reported: a failure throws VorrelError, after the entries before it.
void ForEachSubjectEntry(
    const QString &path, const std::function<void(QStringView url, QStringView text)> &entry);

// Every entry of a subject file's text (as ReadTextFile gives it, or as held in memory).
QList<FiledEntry> ReadEntries(const QString &fileText);

// A subject file's bytes, read before, as ReadTextFile would read the file: every line
// followed by CR LF.
QString SubjectFileText(QByteArrayView bytes);

// The text with the entry line appended: a line break first unless it ends in one, the
// line, a line break.
QString TextAfterAppend(const QString &fileText, const QString &entryLine);
