#include "subjects/textfiles.h"

#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/codec.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/syncrecords.h"
#include "subjects/textlines.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {

// Both readings create a missing file; only the one for a file that is to be written back
// opens it for writing first, and so refuses one we may not write.
enum class ReadFor { Writing, Showing };

TextFileContent ReadWholeTextFile(UserInterface &ui, const QString &path, ReadFor purpose)
{
    FailureTrap trap(ui);
    const bool opened = trap.run([&] {
        if (purpose == ReadFor::Writing)
            Files::OpenForAppend(path);
        else
            Files::CreateEmptyFile(path);
    });
    if (!opened)
        return {};
    qint64 length = 0;
    if (!trap.run([&] { length = Files::FileSize(path); }))
        return {};
    if (!FitsLoadLimit(length)) {
        ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("File Error"),
            QStringLiteral("Sorry...maximum allowable file length is just under 32K.\r\n\r\n"
                           "Your file (length = %1 bytes) is too big.")
                .arg(length));
        return {};
    }
    BusyCursor busy(ui);
    TextFileContent content;
    const bool read = trap.run([&] {
        TextLineReader reader(path);
        for (QStringView line; reader.readLine(line);)
            content.text.append(line).append(CrLf);
    });
    if (!read)
        return {};
    content.complete = true;
    return content;
}

} // namespace

TextFileContent ReadTextFile(UserInterface &ui, const QString &path)
{
    return ReadWholeTextFile(ui, path, ReadFor::Writing);
}

TextFileContent ReadTextFileToShow(UserInterface &ui, const QString &path)
{
    return ReadWholeTextFile(ui, path, ReadFor::Showing);
}

bool WriteTextFile(UserInterface &ui, const QString &path, const QString &text,
    TextEncoding encoding, Files::Links links)
{
    FailureTrap trap(ui);
    BusyCursor busy(ui);
    return trap.run([&] { WriteTextFileOrThrow(path, text, encoding, links); });
}

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");
// Beyond this an old file's bytes are not read to keep them: no subject file the program
// loads is near it.
constexpr qint64 MaxKeptFileLength = 64 * 1024 * 1024;

// The lines of a subject file's bytes, split as the line reader splits them, without
// their line breaks.
QList<QByteArrayView> RawLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    const bool anyCr = bytes.contains('\r');
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (anyCr ? c != '\r' : c != '\n')
            continue;
        lines.append(bytes.sliced(start, i - start));
        if (anyCr && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

void AppendUtf8(QStringView text, QByteArray &out)
{
    AppendEncodedText(text, out, TextEncoding::Utf8);
}

} // namespace

SubjectFileBytes EncodeSubjectFile(QByteArrayView oldBytes, const QString &text)
{
    // A byte-order mark is no text and no part of a line: like the program's other
    // subject files, the file is written without one.
    if (oldBytes.startsWith(Utf8Bom))
        oldBytes = oldBytes.sliced(Utf8Bom.size());
    // Each old line by the text it reads as; equal texts are handed out in file order.
    QHash<QString, QList<QByteArrayView>> oldLines;
    for (const QByteArrayView line : RawLines(oldBytes))
        oldLines[DecodeSubjectText(line)].append(line);
    const bool windows = SubjectFileEncodingOf(oldBytes) == TextEncoding::Windows1252;

    // The lines as written: the text, then the line break the writer adds.
    const QString full = text + CrLf;
    QList<QStringView> lines;
    for (qsizetype start = 0;;) {
        const qsizetype end = full.indexOf(CrLf, start);
        if (end < 0)
            break;
        lines.append(QStringView(full).sliced(start, end - start));
        start = end + 2;
    }
    SubjectFileBytes result;
    QByteArray &out = result.bytes;
    out.reserve(full.size() + full.size() / 8);
    for (const QStringView line : lines) {
        const auto kept = oldLines.find(line.toString());
        if (kept != oldLines.end() && !kept->isEmpty()) {
            out.append(kept->takeFirst());
        } else if (!windows) {
            AppendUtf8(line, out);
        } else if (const std::optional<QByteArray> bytes = EncodeWindows1252Exactly(line)) {
            out.append(*bytes);
        } else {
            // A character the code page lacks: the whole file in UTF-8.
            result.turnedToUtf8 = true;
            out.truncate(0);
            for (const QStringView each : lines) {
                AppendUtf8(each, out);
                out.append("\r\n", 2);
            }
            return result;
        }
        out.append("\r\n", 2);
    }
    return result;
}

SubjectFileBytes PlanSubjectFile(const QString &path, const QString &text, Files::Links links)
{
    QByteArray old;
    try {
        // Only a regular file is read (a link is followed, as the writer follows it):
        // opening a FIFO would wait for a writer.
        if (QFileInfo(path).isFile() && Files::FileSize(path) <= MaxKeptFileLength)
            old = Files::ReadWholeFile(path, links);
    } catch (const VorrelError &) {
        // Unreadable: written as a new file would be; the writer reports what fails.
    }
    return EncodeSubjectFile(old, text);
}

void ShowTurnedToUtf8(UserInterface &ui, const QString &name, qint64 length)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
        QStringLiteral("The file %1 was written in the Windows code page, which has no place "
                       "for some of the new characters. The whole file is now saved in UTF-8 "
                       "(length = %2 bytes).")
            .arg(name)
            .arg(length));
}

void WriteSubjectFileBytesOrThrow(const QString &path, const QByteArray &bytes, Files::Links links)
{
    Files::WriteFileSafely(path, bytes, links);
    // The version left is ours: the collection does not take it for one from elsewhere.
    NoteProgramWrite(path);
}

void WriteTextFileOrThrow(
    const QString &path, const QString &text, TextEncoding encoding, Files::Links links)
{
    if (encoding == SubjectFileEncoding) {
        WriteSubjectFileBytesOrThrow(path, PlanSubjectFile(path, text, links).bytes, links);
        return;
    }
    // Encoded and written piece by piece through one buffer: a page can be
    // many megabytes, and a whole encoded copy of it would double what it costs.
    constexpr qsizetype PieceLength = 512 * 1024;
    QByteArray buffer;
    buffer.reserve(PieceLength + 2);
    qsizetype at = 0;
    bool ended = false;
    Files::WriteFileInPieces(
        path,
        [&]() -> QByteArrayView {
            if (ended)
                return {};
            qsizetype length = std::min(PieceLength, text.size() - at);
            // A surrogate pair stays in one piece, to be encoded as one character.
            if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate())
                --length;
            buffer.truncate(0);
            AppendEncodedText(QStringView(text).mid(at, length), buffer, encoding);
            at += length;
            if (at == text.size()) {
                buffer.append("\r\n", 2);
                ended = true;
            }
            return buffer;
        },
        links);
}

qint64 TextFileLength(const QString &text)
{
    // Encoded the way WriteTextFile encodes a subject file, with the line break it adds.
    QByteArray bytes;
    AppendEncodedText(text, bytes, SubjectFileEncoding);
    return bytes.size() + 2;
}
