#include "pages/listmarkup.h"

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString ItemTag = QStringLiteral("<LI>");

// Trims the text's own buffer instead of making a trimmed copy.
void TrimBlanksInPlace(QString &text)
{
    const QStringView trimmed = TrimBlanks(text);
    if (trimmed.size() == text.size())
        return;
    const qsizetype start = trimmed.data() - text.constData();
    const qsizetype length = trimmed.size();
    if (start > 0)
        text.remove(0, start);
    text.truncate(length);
}

QString MakeList(QString body, QStringView open, QStringView close)
{
    TrimBlanksInPlace(body);
    body = AddListItemTags(std::move(body));
    SurroundInPlace(body, open, close);
    return body;
}

} // namespace

void SurroundInPlace(QString &text, QStringView prefix, QStringView suffix)
{
    const qsizetype length = text.size();
    // resize grows the buffer in place where the allocator can, so the body is moved
    // once, inside its own memory, rather than copied into a new string.
    text.resize(prefix.size() + length + suffix.size());
    QChar *data = text.data();
    std::move_backward(data, data + length, data + prefix.size() + length);
    std::copy(prefix.begin(), prefix.end(), data);
    std::copy(suffix.begin(), suffix.end(), data + prefix.size() + length);
}

QString AddListItemTags(QString text)
{
    const qsizetype length = text.size();
    const QChar lf = QLatin1Char('\n');
    // An LF as the very last character starts no item; every other one does.
    const qsizetype inner = length > 0 ? text.count(lf) - (text.back() == lf ? 1 : 0) : 0;
    const bool endsWithLf = length > 0 && text.back() == lf;
    const qsizetype tagged = ItemTag.size() * (inner + 1) + length;
    const qsizetype total = tagged + (endsWithLf ? 0 : CrLf.size());

    // Fill from the back so that the text moves inside its own buffer: every character
    // moves forward by the tags in front of it, never onto one not yet moved.
    text.resize(total);
    QChar *data = text.data();
    qsizetype to = tagged;
    if (!endsWithLf)
        std::copy(CrLf.begin(), CrLf.end(), data + tagged);
    for (qsizetype from = length; from > 0;) {
        // The segment ends with the LF a tag follows (or with the text's last character)
        // and starts after the LF before it.
        qsizetype lineStart = from - 1;
        while (lineStart > 0 && data[lineStart - 1] != lf)
            --lineStart;
        const qsizetype lineLength = from - lineStart;
        to -= lineLength;
        std::move_backward(data + lineStart, data + from, data + to + lineLength);
        to -= ItemTag.size();
        std::copy(ItemTag.begin(), ItemTag.end(), data + to);
        from = lineStart;
    }
    if (length == 0)
        std::copy(ItemTag.begin(), ItemTag.end(), data);
    return text;
}

QString NumberedList(QString body)
{
    return MakeList(std::move(body), u"<OL>\r\n", u"</OL>\r\n");
}

QString UnnumberedList(QString body)
{
    return MakeList(std::move(body), u"<UL>\r\n", u"</UL>\r\n");
}
