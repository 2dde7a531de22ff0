#include "subjects/textlines.h"

#include "platform/errors.h"

#include <QFileInfo>

namespace {

constexpr qsizetype PieceLength = 256 * 1024;
constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");

// Opening a file in a folder that does not exist is "Path not found", as for every other
// file operation of the program, not "File not found".
void OpenForReading(std::optional<Files::InputFile> &file, const QString &path)
{
    try {
        file.emplace(path);
    } catch (const VorrelError &error) {
        if (error.number() == ErrorNumber::FileNotFound
            && !Files::DirectoryExists(QFileInfo(path).path()))
            throw VorrelError(ErrorNumber::PathNotFound);
        throw;
    }
}

} // namespace

TextLineReader::TextLineReader(const QString &path)
    : m_bytes(PieceLength, Qt::Uninitialized)
{
    OpenForReading(m_file, path);

    // First pass: the encoding and whether the file holds a CR. It stops as soon as
    // neither can change any more.
    EncodingCheck check;
    bool anyCr = false;
    for (bool first = true;; first = false) {
        qint64 got = m_file->read(m_bytes.data(), m_bytes.size());
        QByteArrayView piece(m_bytes.constData(), got);
        if (first && piece.startsWith(Utf8Bom)) {
            m_dropBom = true;
            piece = piece.sliced(Utf8Bom.size());
        }
        if (got == 0)
            break;
        check.add(piece);
        anyCr = anyCr || piece.contains('\r');
        if (anyCr && check.isSettled())
            break;
    }
    m_encoding = check.encoding();
    m_lineEnd = QLatin1Char(anyCr ? '\r' : '\n');
    m_file->rewind();
    m_text.reserve(2 * PieceLength);
}

TextLineReader::TextLineReader(InMemory, QString text)
    : m_text(std::move(text))
    , m_lineEnd(QLatin1Char(m_text.contains(QLatin1Char('\r')) ? '\r' : '\n'))
    , m_atEnd(true)
{
}

TextLineReader TextLineReader::fromBytes(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf8Bom))
        bytes = bytes.sliced(Utf8Bom.size());
    EncodingCheck check;
    check.add(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    text.truncate(DecodeTextTo(check.encoding(), bytes, text.data()) - text.constData());
    return TextLineReader(InMemory{}, std::move(text));
}

TextLineReader TextLineReader::fromText(QString text)
{
    return TextLineReader(InMemory{}, std::move(text));
}

void TextLineReader::fill()
{
    // What is left is the start of a line that goes on in the next piece.
    m_text.remove(0, m_at);
    m_at = 0;
    const qint64 got = m_file->read(m_bytes.data(), m_bytes.size());
    if (got == 0) {
        m_atEnd = true;
        return;
    }
    QByteArrayView piece(m_bytes.constData(), got);
    if (m_dropBom && piece.startsWith(Utf8Bom))
        piece = piece.sliced(Utf8Bom.size());
    m_dropBom = false;
    const qsizetype start = m_text.size();
    // A UTF-8 character cut off at the end of a piece is completed by the next one.
    const bool utf8 = m_encoding == TextEncoding::Utf8;
    m_text.resize(start + (utf8 ? m_utf8.requiredSpace(piece.size()) : piece.size()));
    QChar *const end = utf8 ? m_utf8.appendToBuffer(m_text.data() + start, piece)
                            : DecodeTextTo(m_encoding, piece, m_text.data() + start);
    m_text.truncate(end - m_text.constData());
}

bool TextLineReader::readLine(QStringView &line)
{
    if (m_afterCr) {
        m_afterCr = false;
        while (m_at == m_text.size() && !m_atEnd)
            fill();
        if (m_at < m_text.size() && m_text.at(m_at) == QLatin1Char('\n'))
            ++m_at;
    }
    for (;;) {
        const qsizetype end = m_text.indexOf(m_lineEnd, m_at);
        if (end >= 0) {
            line = QStringView(m_text).sliced(m_at, end - m_at);
            m_at = end + 1;
            m_afterCr = m_lineEnd == QLatin1Char('\r');
            return true;
        }
        if (m_atEnd) {
            if (m_at == m_text.size())
                return false;
            line = QStringView(m_text).sliced(m_at);
            m_at = m_text.size();
            return true;
        }
        fill();
    }
}
