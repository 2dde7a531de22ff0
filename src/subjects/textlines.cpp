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

    // First pass: whether the file holds a CR. It stops at the first one.
    bool anyCr = false;
    for (;;) {
        const qint64 got = m_file->read(m_bytes.data(), m_bytes.size());
        if (got == 0)
            break;
        if (QByteArrayView(m_bytes.constData(), got).contains('\r')) {
            anyCr = true;
            break;
        }
    }
    m_dropBom = true;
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
    return TextLineReader(InMemory{}, DecodeSubjectText(bytes));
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
    QByteArrayView piece(m_bytes.constData(), got);
    if (m_dropBom && piece.startsWith(Utf8Bom))
        piece = piece.sliced(Utf8Bom.size());
    m_dropBom = false;
    // A sequence the last piece cut off goes in front of this one.
    QByteArray joined;
    if (!m_cut.isEmpty()) {
        joined = m_cut;
        joined.append(piece);
        piece = joined;
        m_cut.clear();
    }
    m_atEnd = got == 0;
    if (piece.isEmpty())
        return;
    const qsizetype start = m_text.size();
    m_text.resize(start + piece.size());
    qsizetype used = 0;
    QChar *const end = DecodeSubjectTextTo(piece, m_text.data() + start, m_atEnd, &used);
    m_text.truncate(end - m_text.constData());
    m_cut = piece.sliced(used).toByteArray();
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
