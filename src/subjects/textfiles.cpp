#include "subjects/textfiles.h"

#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "subjects/textlines.h"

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

bool WriteTextFile(
    UserInterface &ui, const QString &path, const QString &text, TextEncoding encoding)
{
    FailureTrap trap(ui);
    BusyCursor busy(ui);
    return trap.run([&] { WriteTextFileOrThrow(path, text, encoding); });
}

void WriteTextFileOrThrow(const QString &path, const QString &text, TextEncoding encoding)
{
    // Encoded and written piece by piece through one buffer: a page can be
    // many megabytes, and a whole encoded copy of it would double what it costs.
    constexpr qsizetype PieceLength = 512 * 1024;
    QByteArray buffer;
    buffer.reserve(PieceLength + 2);
    qsizetype at = 0;
    bool ended = false;
    Files::WriteFileInPieces(path, [&]() -> QByteArrayView {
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
    });
}

qint64 TextFileLength(const QString &text)
{
    // Encoded the way WriteTextFile encodes a subject file, with the line break it adds.
    QByteArray bytes;
    AppendEncodedText(text, bytes, SubjectFileEncoding);
    return bytes.size() + 2;
}
