#include "platform/codec.h"

#include <QStringDecoder>

#include <cstring>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to
// the control characters of the same number, so every byte survives a round trip.
constexpr char16_t HighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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

bool HasHighByte(const QByteArray &bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

QByteArray EncodeText(const QString &text)
{
    // One byte per character written straight into the buffer; it grows only for the
    // rare character that needs a reference.
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    QByteArray out(n, Qt::Uninitialized);
    char *o = out.data();
    qsizetype used = 0;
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
    return out;
}

QString DecodeText(const QByteArray &bytes)
{
    // Checked before decoding: a Windows-1252 file is then decoded once, not twice.
    if (HasHighByte(bytes) && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? HighTable[b - 0x80] : char16_t(b));
    }
    return text;
}
