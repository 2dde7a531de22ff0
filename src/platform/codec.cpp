#include "platform/codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to
// the control characters of the same number, so every byte survives a round trip.
// Eight to a line, as the code page is printed.
// clang-format off
constexpr char16_t HighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

int Windows1252Byte(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return int(codePoint);
    for (int i = 0; i < 32; ++i) {
        if (HighTable[i] == codePoint)
            return 0x80 + i;
    }
    return -1;
}

bool HasHighByte(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

QChar *DecodeWindows1252(QByteArrayView bytes, QChar *out)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? HighTable[b - 0x80] : char16_t(b));
    }
    return out;
}

// The length of the UTF-8 sequence a byte starts; 0 for a byte that starts none.
int SequenceLength(unsigned char byte)
{
    if (byte < 0x80)
        return 1;
    if (byte < 0xC0)
        return 0;
    if (byte < 0xE0)
        return 2;
    if (byte < 0xF0)
        return 3;
    return byte < 0xF8 ? 4 : 0;
}

// The valid UTF-8 sequence at the start of `bytes`: its length (1 to 4) and code point;
// 0 when the bytes start none; -1 when they start one that is cut off at the end.
int Utf8Sequence(const unsigned char *bytes, qsizetype size, char32_t &codePoint)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong form
        else if (lead == 0xED)
            high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= size)
            return -1;
        const unsigned char next = bytes[i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

} // namespace

QChar *DecodeSubjectTextTo(QByteArrayView bytes, QChar *out, bool last, qsizetype *used)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // Nearly every piece is valid UTF-8 to its end, or to a character the next piece
    // completes: the library's decoder takes it whole, many times faster than byte by byte.
    qsizetype whole = size;
    for (qsizetype i = size - 1; !last && i >= 0 && i >= size - 3; --i) {
        if (in[i] < 0x80 || in[i] >= 0xC0) {
            char32_t codePoint = 0;
            if (in[i] >= 0xC0 && Utf8Sequence(in + i, size - i, codePoint) < 0)
                whole = i;
            break;
        }
    }
    if (bytes.first(whole).isValidUtf8()) {
        QStringDecoder decoder(QStringDecoder::Utf8,
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        if (used)
            *used = whole;
        return decoder.appendToBuffer(out, bytes.first(whole));
    }
    qsizetype at = 0;
    while (at < size) {
        char32_t codePoint = 0;
        const int length = Utf8Sequence(in + at, size - at, codePoint);
        if (length < 0 && !last)
            break; // completed by the next piece
        if (length <= 0) {
            const unsigned char b = in[at++];
            *out++ = QChar(b >= 0x80 && b < 0xA0 ? HighTable[b - 0x80] : char16_t(b));
            continue;
        }
        at += length;
        if (codePoint > 0xFFFF) {
            *out++ = QChar(QChar::highSurrogate(codePoint));
            *out++ = QChar(QChar::lowSurrogate(codePoint));
        } else {
            *out++ = QChar(char16_t(codePoint));
        }
    }
    if (used)
        *used = at;
    return out;
}

QString DecodeSubjectText(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    text.truncate(DecodeSubjectTextTo(bytes, text.data()) - text.constData());
    return text;
}

TextEncoding SubjectFileEncodingOf(QByteArrayView bytes)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // Bytes that are not UTF-8 count once for each run of them: a character cut off, or
    // a stray byte, is one; Windows text has one for nearly each accented letter.
    qsizetype strays = 0;
    qsizetype characters = 0;
    bool inRun = false;
    for (qsizetype at = 0; at < size;) {
        if (in[at] < 0x80) {
            inRun = false;
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const int length = Utf8Sequence(in + at, size - at, codePoint);
        if (length > 0) {
            ++characters;
            inRun = false;
            at += length;
        } else {
            strays += inRun ? 0 : 1;
            inRun = true;
            ++at;
        }
    }
    return strays > characters ? TextEncoding::Windows1252 : TextEncoding::Utf8;
}

std::optional<QByteArray> EncodeWindows1252Exactly(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *o = out.data();
    for (const QChar c : text) {
        const int byte = Windows1252Byte(c.unicode());
        if (byte < 0)
            return std::nullopt;
        *o++ = char(byte);
    }
    return out;
}

QByteArray EncodeText(const QString &text)
{
    QByteArray out;
    AppendEncodedText(text, out);
    return out;
}

void AppendEncodedText(QStringView text, QByteArray &out, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) {
        // Stateless: a lone surrogate becomes U+FFFD instead of waiting for its half.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        const qsizetype used = out.size();
        out.resize(used + encoder.requiredSpace(text.size()));
        char *end = encoder.appendToBuffer(out.data() + used, text);
        out.truncate(end - out.constData());
        return;
    }
    // One byte per character; the buffer grows for a character that needs a reference.
    const qsizetype n = text.size();
    const QChar *in = text.data();
    qsizetype used = out.size();
    out.resize(used + n);
    char *o = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            o[used++] = char(c);
            continue;
        }
        char32_t cp = c;
        if (QChar::isHighSurrogate(cp) && i + 1 < n && in[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), in[i + 1].unicode());
            ++i;
        }
        const int byte = Windows1252Byte(cp);
        if (byte >= 0) {
            o[used++] = char(byte);
            continue;
        }
        const QByteArray reference = "&#" + QByteArray::number(quint32(cp)) + ';';
        const qsizetype needed = used + reference.size() + (n - i - 1);
        if (needed > out.size()) {
            out.resize(needed + needed / 8);
            o = out.data();
        }
        memcpy(o + used, reference.constData(), size_t(reference.size()));
        used += reference.size();
    }
    out.truncate(used);
}

QString DecodeText(const QByteArray &bytes)
{
    EncodingCheck check;
    check.add(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    text.truncate(DecodeTextTo(check.encoding(), bytes, text.data()) - text.constData());
    return text;
}

void EncodingCheck::add(QByteArrayView bytes)
{
    if (m_invalid)
        return;
    if (m_pendingSize > 0) {
        // Completes the sequence the previous piece cut off, then checks it alone.
        const int length = SequenceLength(static_cast<unsigned char>(m_pending[0]));
        const qsizetype taken = std::min<qsizetype>(length - m_pendingSize, bytes.size());
        std::copy_n(bytes.data(), taken, m_pending + m_pendingSize);
        m_pendingSize += int(taken);
        bytes = bytes.sliced(taken);
        if (m_pendingSize < length)
            return;
        m_pendingSize = 0;
        if (!QByteArrayView(m_pending, length).isValidUtf8()) {
            m_invalid = true;
            return;
        }
        m_multiByte = true;
    }
    // A sequence cut off at the end waits for the next piece.
    qsizetype cut = bytes.size();
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 3; --i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80)
            break;
        if (byte >= 0xC0) {
            if (SequenceLength(byte) > bytes.size() - i)
                cut = i;
            break;
        }
    }
    const QByteArrayView whole = bytes.first(cut);
    if (!whole.isValidUtf8()) {
        m_invalid = true;
        return;
    }
    m_multiByte = m_multiByte || HasHighByte(whole);
    m_pendingSize = int(bytes.size() - cut);
    std::copy_n(bytes.data() + cut, m_pendingSize, m_pending);
}

TextEncoding EncodingCheck::encoding() const
{
    // A sequence still cut off at the end of the file is not valid UTF-8.
    return !m_invalid && m_pendingSize == 0 && m_multiByte ? TextEncoding::Utf8
                                                           : TextEncoding::Windows1252;
}

QChar *DecodeTextTo(TextEncoding encoding, QByteArrayView bytes, QChar *out)
{
    if (encoding == TextEncoding::Utf8) {
        // A byte order mark stays a character, as everywhere else in the file.
        QStringDecoder decoder(QStringDecoder::Utf8,
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.appendToBuffer(out, bytes);
    }
    return DecodeWindows1252(bytes, out);
}
