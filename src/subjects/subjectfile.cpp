/*
 * Splits subject files into entries and builds their text. EntryOfLine splits each line, and
 * ForEachEntry feeds it lines from a TextLineReader opened on a path or on held text. The
 * remaining functions turn views into owned strings, escape commas in URLs, rewrite bytes with CR
 * LF breaks and append an entry line.
 */
#include "subjects/subjectfile.h"

#include "common/common.h"
#include "subjects/textlines.h"

namespace {

template <typename Entry> void ForEachEntry(TextLineReader &reader, Entry &&entry)
{
    for (QStringView line; reader.readLine(line);) {
        if (const std::optional<EntryParts> parts = EntryOfLine(line))
            entry(parts->url, parts->text);
    }
}

} // namespace

std::optional<EntryParts> EntryOfLine(QStringView line)
{
    const QStringView trimmed = TrimBlanks(line);
    // Example: " a.com , Site " trims to "a.com , Site", the comma is at 6, the URL is "a.com" and
    // the text "Site"; ",x" has an empty URL and gives nothing.
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    EntryParts parts{ trimmed, QStringView() };
    if (comma >= 0) {
        parts.url = TrimBlanks(trimmed.first(comma));
        parts.text = TrimBlanks(trimmed.sliced(comma + 1));
    }
    if (parts.url.isEmpty())
        return std::nullopt;
    if (parts.text.isEmpty())
        parts.text = parts.url;
    return parts;
}

QString UrlForEntry(QStringView url)
{
    return url.toString().replace(QLatin1Char(','), QStringLiteral("%2C"));
}

std::optional<FiledEntry> ReadEntryLine(QStringView line)
{
    const std::optional<EntryParts> parts = EntryOfLine(line);
    if (!parts)
        return std::nullopt;
    return FiledEntry{ parts->url.toString(), parts->text.toString() };
}

void ForEachSubjectEntry(
    const QString &path, const std::function<void(QStringView url, QStringView text)> &entry)
{
    TextLineReader reader(path);
    ForEachEntry(reader, entry);
}

QList<FiledEntry> ReadEntries(const QString &fileText)
{
    QList<FiledEntry> entries;
    TextLineReader reader = TextLineReader::fromText(fileText);
    ForEachEntry(reader, [&](QStringView url, QStringView text) {
        entries.append({ url.toString(), text.toString() });
    });
    return entries;
}

QString SubjectFileText(QByteArrayView bytes)
{
    QString text;
    TextLineReader reader = TextLineReader::fromBytes(bytes);
    for (QStringView line; reader.readLine(line);)
        text.append(line).append(CrLf);
    return text;
}

QString TextAfterAppend(const QString &fileText, const QString &entryLine)
{
    QString text = fileText;
    // Empty text also gets the leading CR LF, so appending "x" to "" gives CR LF, "x", CR LF.
    if (!text.endsWith(CrLf))
        text += CrLf;
    return text + entryLine + CrLf;
}
