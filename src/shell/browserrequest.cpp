/*
 * Checks requests from the browser extension and turns page text into one clean line;
 * CheckBrowserRequest uses OneLineOfText for the selection and title, and both rely on the same
 * two character tests.
 */
#include "shell/browserrequest.h"

#include "common/urlscheme.h"

#include <QUrl>

namespace {

bool BreaksTheLine(char32_t c)
{
    // C0 and C1 controls, and every blank or separator (U+2028, U+2029 and NBSP among them).
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || QChar::isSpace(c)
        || QChar::category(c) == QChar::Separator_Line
        || QChar::category(c) == QChar::Separator_Paragraph;
}

bool TurnsTheText(char32_t c)
{
    // Embedding, override and isolate marks: text from a page must not reorder the line.
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString OneLineOfText(QStringView text, int limit)
{
    QString line;
    line.reserve(std::min<qsizetype>(text.size(), limit));
    // blank marks a pending space. It is set only once the line has text, so leading breaks
    // vanish, and a pending space is written only before a kept character, so trailing breaks
    // vanish too.
    bool blank = false;
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4()) {
        if (TurnsTheText(c))
            continue;
        if (BreaksTheLine(c)) {
            blank = !line.isEmpty();
            continue;
        }
        // The limit counts code points, the pending space included: with limit 5, "ab\n\ncdef"
        // gives "ab cd", and a limit of 0 gives an empty line.
        if (count + (blank ? 1 : 0) >= limit)
            break;
        if (blank) {
            line.append(QLatin1Char(' '));
            ++count;
            blank = false;
        }
        line.append(QString::fromUcs4(&c, 1));
        ++count;
    }
    return line;
}

BrowserRequest CheckBrowserRequest(
    const QString &url, const QString &title, const QString &selection, const QString &kind)
{
    BrowserRequest request;
    if (kind != u"page" && kind != u"link") {
        request.error = QStringLiteral("Unknown kind of request.");
        return request;
    }
    if (url.isEmpty()) {
        request.error = QStringLiteral("No URL to file.");
        return request;
    }
    // The length is in UTF-16 units and is checked before the scan, so an overlong URL is refused
    // without being walked.
    if (url.size() > BrowserUrlLimit) {
        request.error = QStringLiteral("The URL is too long to file.");
        return request;
    }
    for (const char32_t c : url.toUcs4()) {
        if (BreaksTheLine(c) || TurnsTheText(c)) {
            request.error = QStringLiteral("The URL holds blanks or control characters.");
            return request;
        }
    }
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const bool withHost = scheme == u"http" || scheme == u"https" || scheme == u"ftp";
    const bool known = withHost || scheme == u"file" || scheme == u"mailto";
    if (!parsed.isValid() || !known || (withHost && parsed.host().isEmpty())
        || !IsLinkableUrl(url)) {
        request.error = QStringLiteral("Only web addresses (http, https, ftp), files and "
                                       "mail addresses can be filed.");
        return request;
    }
    request.url = url;
    const QString chosen = OneLineOfText(selection, BrowserDescriptionLimit);
    // A selection made only of blanks or controls cleans to empty, so the title is offered
    // instead.
    request.description = chosen.isEmpty() ? OneLineOfText(title, BrowserDescriptionLimit) : chosen;
    return request;
}
