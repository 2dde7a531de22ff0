#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

enum class TextEncoding { Windows1252, Utf8 };

// HTML pages are single-byte Windows-1252 text. A character that code page cannot hold
// is written as an HTML numeric character reference, so nothing is lost.
QByteArray EncodeText(const QString &text);

// Text in the given encoding (Windows-1252 as EncodeText; UTF-8 without a byte order
// mark), appended to out: a long text can be encoded piece by piece into one reused
// buffer. A piece should not end between the two halves of a surrogate pair.
void AppendEncodedText(
    QStringView text, QByteArray &out, TextEncoding encoding = TextEncoding::Windows1252);

// A file that is valid UTF-8 and holds a multi-byte sequence (edited by hand in a Linux
// editor) is read as UTF-8; every other file as Windows-1252.
QString DecodeText(const QByteArray &bytes);

// Decides how DecodeText would read a file that is too large to hold whole, from its
// bytes given piece by piece in order, cut anywhere.
class EncodingCheck {
public:
    void add(QByteArrayView bytes);
    // The answer once every piece has been added.
    TextEncoding encoding() const;
    // True when no further piece can change the answer.
    bool isSettled() const { return m_invalid; }

private:
    bool m_invalid = false;
    bool m_multiByte = false;
    // The start of a sequence the previous piece cut off.
    char m_pending[4] = {};
    int m_pendingSize = 0;
};

// Decodes bytes that end at a character boundary (after a line break, say) into out,
// which has room for bytes.size() characters; returns the end of what was written.
QChar *DecodeTextTo(TextEncoding encoding, QByteArrayView bytes, QChar *out);

// Subject files: every valid UTF-8 sequence is read as UTF-8, and each byte that is not
// part of one as Windows-1252, so one stray byte or a character cut off leaves the rest
// of the file as it was written. Decodes into out, which has room for bytes.size()
// characters, and returns the end of what was written. Unless `last`, a sequence cut off
// at the end of bytes is left for the next piece: *used then says how many bytes were
// decoded.
QChar *DecodeSubjectTextTo(
    QByteArrayView bytes, QChar *out, bool last = true, qsizetype *used = nullptr);
QString DecodeSubjectText(QByteArrayView bytes);

// The encoding in which a subject file's new text is written: Windows-1252 for a file
// in which more bytes are not UTF-8 than there are UTF-8 characters of several bytes (a
// file written on Windows), else UTF-8 (a new or plain ASCII file too).
TextEncoding SubjectFileEncodingOf(QByteArrayView bytes);

// The text in Windows-1252 byte for byte, or nothing when it holds a character that code
// page lacks.
std::optional<QByteArray> EncodeWindows1252Exactly(QStringView text);
