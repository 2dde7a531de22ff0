#include "subjects/filedisplay.h"

#include "common/appstate.h"
#include "common/common.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/textfiles.h"

#include <QFileInfo>
#include <optional>

namespace {

constexpr QChar LineFeed(u'\n');
constexpr QChar CarriageReturn(u'\r');
// SYMBOL FOR LINE FEED: a visible stand-in for an LF that does not end a line.
constexpr QChar LineFeedMark(u'\u240A');

// The file's bytes, or nothing when it is missing, unreadable or too long to load.
std::optional<QByteArray> DiskBytes(const QString &path)
{
    try {
        // Only a regular file is read: opening a FIFO would wait for a writer.
        if (!QFileInfo(path).isFile() || !FitsLoadLimit(Files::FileSize(path)))
            return std::nullopt;
        return Files::ReadWholeFile(path);
    } catch (const VorrelError &) {
        return std::nullopt;
    }
}

} // namespace

ViewedFile ReadViewedFile(
    const AppState &state, UserInterface &ui, const QString &path, bool fromDisk)
{
    ViewedFile viewed;
    if (path.isEmpty()) {
        viewed.text = state.currentFileText;
        return viewed;
    }
    // Resolved once: reading, comparing and writing back all mean the same file.
    viewed.path = StoredPath(state, path);
    // Taken before the text: should the file change in between, the viewer sees a
    // difference when writing back and asks, rather than the reverse.
    const std::optional<QByteArray> before = DiskBytes(viewed.path);
    // Read without opening it for writing: a read-only file is shown like any other, and
    // only writing it back can fail.
    const TextFileContent content = ReadTextFileToShow(ui, viewed.path);
    if (!content.complete) {
        viewed.text = state.currentFileText;
        return viewed;
    }
    const QString diskText = NormaliseFileText(content.text);
    viewed.text = fromDisk ? diskText : state.currentFileText;
    viewed.diskAsShown = fromDisk || diskText == NormaliseFileText(state.currentFileText);
    // A missing file was created empty by the reading.
    viewed.bytes = before.value_or(QByteArray());
    viewed.shown = true;
    return viewed;
}

bool DiskChangedSinceViewed(const ViewedFile &viewed)
{
    if (!viewed.shown || !viewed.diskAsShown)
        return true;
    const std::optional<QByteArray> now = DiskBytes(viewed.path);
    return !now || *now != viewed.bytes;
}

DiskText ReadDiskText(const QString &path)
{
    DiskText disk;
    const std::optional<QByteArray> bytes = DiskBytes(path);
    if (!bytes)
        return disk;
    // The text is read from the very bytes kept beside it, so the two always agree.
    disk.readable = true;
    disk.text = NormaliseFileText(SubjectFileText(*bytes));
    disk.bytes = *bytes;
    return disk;
}

QString DiskChangedQuestion(const ViewedFile &viewed, const QString &path)
{
    const QString what = viewed.shown
        ? QStringLiteral("The file %1 has been changed on disk since the viewer opened it.")
        : QStringLiteral("The file %1 could not be read when the viewer opened, so what it "
                         "holds on disk has not been shown here.");
    return what.arg(path)
        + QStringLiteral("\r\n\r\nYes: replace it with the text in the viewer.\r\n"
                         "No: keep the file as it is on disk and close without saving.\r\n"
                         "Cancel: return to editing.");
}

QChar BoxStandIn(QChar original)
{
    switch (original.unicode()) {
    case u'\n':
        return LineFeedMark;
    case u'\r':
        return QChar(u'\u240D'); // SYMBOL FOR CARRIAGE RETURN
    case QChar::LineSeparator:
        return QChar(u'\u2424'); // SYMBOL FOR NEWLINE
    case QChar::ParagraphSeparator:
        return QChar(u'\u00B6'); // PILCROW SIGN
    default:
        return QChar(QChar::ReplacementCharacter); // U+FDD0, U+FDD1: no glyph of their own
    }
}

namespace {

// The characters a text box turns into a line break (or shows as one) when given them.
bool NeedsStandIn(QChar c)
{
    const char16_t u = c.unicode();
    return u == QChar::LineSeparator || u == QChar::ParagraphSeparator || u == 0xFDD0
        || u == 0xFDD1;
}

} // namespace

QString BoxTextFromFileText(QString fileText, std::vector<BoxMark> *marks)
{
    // In place, through pointers: the box text is never longer than the file text, and a
    // page of 100,000 entries is 15 million characters, too many to append one by one or
    // to copy into fresh memory.
    QChar *const begin = fileText.data();
    const QChar *in = begin;
    const QChar *const end = begin + fileText.size();
    QChar *out = begin;
    const auto standIn = [&](QChar original) {
        if (marks)
            marks->push_back({ out - begin, original });
        *out++ = BoxStandIn(original);
    };
    while (in != end) {
        const QChar c = *in++;
        if (c == CarriageReturn) {
            if (in != end && *in == LineFeed) {
                ++in;
                *out++ = LineFeed;
            } else {
                standIn(c);
            }
        } else if (c == LineFeed || NeedsStandIn(c)) {
            standIn(c);
        } else {
            *out++ = c;
        }
    }
    fileText.truncate(out - begin);
    return fileText;
}

bool BoxReadsFileTextAsIs(QStringView fileText)
{
    const qsizetype n = fileText.size();
    const QChar *const text = fileText.data();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x2028) {
            if (c == LineFeed && (i == 0 || text[i - 1] != CarriageReturn))
                return false;
            if (c == CarriageReturn && (i + 1 == n || text[i + 1] != LineFeed))
                return false;
        } else if (NeedsStandIn(c)) {
            return false;
        }
    }
    return true;
}

QString FileTextFromBoxText(const QString &boxText)
{
    QString text;
    text.reserve(boxText.size() + boxText.size() / 16);
    const qsizetype n = boxText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = boxText.at(i);
        if (c == CarriageReturn && i + 1 < n && boxText.at(i + 1) == LineFeed)
            continue; // one break, written by the LF
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == LineFeed
            || c == CarriageReturn)
            text.append(CrLf);
        else
            text.append(c);
    }
    return text;
}

void WriteEditedText(
    AppState &state, const ViewedFile &viewed, const QString &fileText, const QByteArray &bytes)
{
    WriteSubjectFileBytesOrThrow(viewed.path, bytes);
    state.currentFileText = fileText;
}

void WriteEditedText(AppState &state, const ViewedFile &viewed, const QString &fileText)
{
    WriteEditedText(state, viewed, fileText, PlanSubjectFile(viewed.path, fileText).bytes);
}
