/*
 * Turns a fetched page's raw bytes into a one-line title suggestion, and supplies the small
 * helpers the fetching side uses. PageTitle decodes the bytes once with DecodePage and re-encodes
 * them as UTF-8. It hands them to libxml2's forgiving HTML parser, and Walk collects the first
 * <title> and an og:title with content. CleanTitle reduces the chosen text to printable
 * single-line text of at most MaxTitleLength characters plus an ellipsis. WebAddress, QuietRequest
 * and DropReply decide which addresses may be asked for, how a request is set up and how a reply
 * is let go.
 */
#include "web/pagetitle.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

// The part of a page searched for a <meta> charset: declarations further down come too
// late for any browser as well.
constexpr qsizetype MetaScanLength = 4096;

// libxml2 hands out UTF-8 as unsigned bytes; a null pointer becomes a null QString.
QString FromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// Compared without regard to case, so TITLE and title both match; only element nodes can match,
// never text or comments.
bool NameIs(const xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && node->name
        && qstricmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// Returns the value of the first attribute whose name matches without case. xmlNodeGetContent
// gives a newly allocated copy, freed here once it is turned into a QString. A missing attribute
// and an empty one both give an empty string.
QString Attribute(const xmlNode *node, const char *name)
{
    for (const xmlAttr *a = node->properties; a; a = a->next) {
        if (a->name && qstricmp(reinterpret_cast<const char *>(a->name), name) == 0) {
            xmlChar *value = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a));
            const QString text = FromXml(value);
            xmlFree(value);
            return text;
        }
    }
    return QString();
}

// hasTitle is kept apart from title, so a first <title> that is empty still counts as found and a
// later one cannot replace it. ogTitle needs no flag because it is only taken while still empty.
struct Found {
    QString title;
    bool hasTitle = false;
    QString ogTitle;
};

// Depth-first in document order over the node and its following siblings, recursing into each
// one's children, so recursion depth follows the page's nesting. The first <title> wins, and its
// own children are not searched.
void Walk(const xmlNode *node, Found &found)
{
    for (; node; node = node->next) {
        if (NameIs(node, "title") && !found.hasTitle) {
            xmlChar *text = xmlNodeGetContent(node);
            found.title = FromXml(text);
            found.hasTitle = true;
            xmlFree(text);
            continue;
        }
        if (NameIs(node, "meta") && found.ogTitle.isEmpty()) {
            // property is read first; a page that puts og:title under name instead is accepted
            // too. An og:title whose content is empty leaves the search open for a later one.
            const QString key = Attribute(node, "property").isEmpty() ? Attribute(node, "name")
                                                                      : Attribute(node, "property");
            if (key.compare(QLatin1String("og:title"), Qt::CaseInsensitive) == 0)
                found.ogTitle = Attribute(node, "content");
        }
        // A <title> inside a picture is the picture's caption, not the page's.
        if (NameIs(node, "svg") || NameIs(node, "math"))
            continue;
        // Every element other than svg and math is descended into, <head> and <body> included.
        Walk(node->children, found);
    }
}

// Decides DecodePage's UTF-8 fallback. The loop steps back over at most three trailing bytes of a
// possibly unfinished sequence: continuation bytes (0x80 to 0xBF) are dropped until a lead byte
// (0xC0 and up), which is dropped too, or an ASCII byte, which stops the trim and stays. Example:
// "A" followed by C3 ends with end = 1, so only "A" is decoded and the cut character does not
// count against the page. An empty page gives true.
bool IsValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // A page read up to the byte limit may end inside a character.
    qsizetype end = bytes.size();
    for (int back = 0; back < 3 && end > 0; ++back) {
        const uchar c = uchar(bytes.at(end - 1));
        if (c < 0x80)
            break;
        --end;
        if (c >= 0xC0)
            break;
    }
    // When every byte was trimmed, as for a page made only of one lone lead byte, the whole page
    // is decoded instead, so it cannot pass on an empty slice.
    const QString text = decoder.decode(bytes.first(end == 0 ? bytes.size() : end));
    return !decoder.hasError();
}

// Only the first MetaScanLength bytes are searched, read as Latin-1 so every byte maps to one
// character and nothing can fail before the charset is known. The pattern only needs "charset="
// somewhere inside a <meta tag, so both <meta charset=...> and the http-equiv form match. Example:
// content="text/html; charset=Shift_JIS" gives "shift_jis".
QByteArray MetaCharset(QByteArrayView page)
{
    static const QRegularExpression meta(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(page.first(std::min(page.size(), MetaScanLength)));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

} // namespace

// Strict parsing rejects text a URL may not hold instead of repairing it. A host is required, so
// "http:foo" comes back invalid. Only http and https pass, compared without case.
QUrl WebAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    return url;
}

// Only the media type before any ';' counts, trimmed and lower-cased: "Text/HTML; charset=utf-8"
// is HTML, "application/xhtml+xml" is not.
bool IsHtmlContentType(QByteArrayView contentType)
{
    const QByteArray type = contentType.toByteArray().split(';').constFirst().trimmed().toLower();
    return type == "text/html";
}

// Parameters after the first ';' are searched in order, and the first charset= wins. Example:
// 'text/html; Charset="UTF-8"' gives "utf-8". The name is matched without case, mid(8) skips the
// eight characters of "charset=", and a value starting with a quote loses its first and last
// characters.
QByteArray CharsetFromContentType(QByteArrayView contentType)
{
    const QList<QByteArray> parts = contentType.toByteArray().split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray value = part.mid(8).trimmed();
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')))
                value = value.mid(1, value.size() - 2);
            return value.trimmed().toLower();
        }
    }
    return QByteArray();
}

namespace {

// UTF-7 and its mailbox variant spell "<" and quotes in plain letters, so text that passed
// every check as ASCII turns into markup: browsers refuse them as a page's character set.
bool IsRefusedEncoding(const char *name)
{
    // The decoder's name is lower-cased and searched by substring, so spellings with or without
    // the hyphen, or with text around them, are all caught.
    const QByteArray canonical = QByteArray(name).toLower();
    return canonical.contains("utf-7") || canonical.contains("utf7")
        || canonical.contains("imap-mailbox");
}

} // namespace

// The order is fixed: a byte order mark beats any declaration, the header beats the page's own
// <meta>, and the content is guessed only when neither names a usable charset. An unknown or
// refused name is skipped rather than fatal: a header saying "utf-7" and a <meta> saying "utf-8"
// give a page read as UTF-8.
QString DecodePage(QByteArrayView page, QByteArrayView headerCharset)
{
    // A byte order mark at the start decides alone, whatever the header or the page declares.
    if (const auto bom = QStringConverter::encodingForData(page)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(page);
    }
    for (const QByteArray &name : { headerCharset.toByteArray(), MetaCharset(page) }) {
        if (name.isEmpty())
            continue;
        // Pages that say Latin-1 mean Windows-1252, as every browser reads them.
        const QByteArray wanted = (name == "iso-8859-1" || name == "latin1" || name == "us-ascii")
            ? QByteArray("windows-1252")
            : name;
        QStringDecoder decoder(wanted.constData());
        if (decoder.isValid() && !IsRefusedEncoding(decoder.name()))
            return decoder.decode(page);
    }
    // Valid UTF-8, plain ASCII included, is read as such. Anything else falls to Windows-1252, and
    // to Latin-1 only when the system has no Windows-1252 decoder, since fromLatin1 cannot fail.
    if (IsValidUtf8(page))
        return QString::fromUtf8(page);
    QStringDecoder windows("windows-1252");
    if (windows.isValid())
        return windows.decode(page);
    return QString::fromLatin1(page);
}

// Decoding happens once, here. RECOVER lets broken markup still give a tree, NOERROR and NOWARNING
// keep the parser silent, and NONET keeps it from fetching anything. og:title is used only when
// the cleaned <title> is empty, for example a title made only of blanks.
QString PageTitle(QByteArrayView page, QByteArrayView contentType)
{
    const QByteArray utf8 = DecodePage(page, CharsetFromContentType(contentType)).toUtf8();
    // An empty page, or one that decodes to nothing, gives no title without starting the parser.
    if (utf8.isEmpty())
        return QString();
    // Already UTF-8: a <meta> charset must not make libxml2 read it once more.
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                | HTML_PARSE_IGNORE_ENC),
        xmlFreeDoc);
    // The unique_ptr frees the tree with xmlFreeDoc on every path out; a failed parse gives no
    // title.
    if (!doc)
        return QString();
    Found found;
    Walk(xmlDocGetRootElement(doc.get()), found);
    const QString title = CleanTitle(found.title);
    return title.isEmpty() ? CleanTitle(found.ogTitle) : title;
}

// Works in one pass over code points. Surrogate pairs are joined so characters beyond the Basic
// Multilingual Plane are classed correctly, and a lone surrogate is dropped. Any run of spaces and
// control characters becomes one blank, written only before the next kept character and never at
// the start, so blanks at both ends disappear. The zero-width joiner U+200D is kept among the
// format characters, so joined emoji stay whole.
QString CleanTitle(const QString &raw)
{
    QString text;
    text.reserve(std::min<qsizetype>(raw.size(), MaxTitleLength * 2));
    bool blank = false;
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && raw.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, raw.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            continue;
        }
        if (QChar::isSpace(code) || QChar::category(code) == QChar::Other_Control) {
            blank = true;
            continue;
        }
        // Format characters that turn text around or hide it, and the characters that
        // mean nothing (the program's own windows use some of them as marks).
        if (QChar::category(code) == QChar::Other_Format && code != 0x200D)
            continue;
        if (QChar::isNonCharacter(code) || QChar::category(code) == QChar::Other_PrivateUse)
            continue;
        if (blank && !text.isEmpty())
            text += QLatin1Char(' ');
        blank = false;
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(code);
        }
        // Past MaxTitleLength + 2 the text will be cut anyway, so the rest of a very long title is
        // not read.
        if (text.size() > MaxTitleLength + 2)
            break;
    }
    if (text.size() <= MaxTitleLength)
        return text;
    // Cut after the last whole word that fits, unless that leaves too little.
    qsizetype cut = text.lastIndexOf(QLatin1Char(' '), MaxTitleLength);
    // lastIndexOf searches backwards from index MaxTitleLength, so a blank right at the limit
    // still counts. Example with 160: a last blank at 150 cuts to 150 characters. A blank at 40,
    // or none (-1), is below 80, and the text is cut mid-word at 160 instead.
    if (cut < MaxTitleLength / 2)
        cut = MaxTitleLength;
    // A cut between the two halves of a surrogate pair would leave half a character; stepping back
    // one drops the pair whole.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    // The ellipsis is three dots, so a cut result can be up to MaxTitleLength + 3 characters long.
    return text.left(cut).trimmed() + QStringLiteral("...");
}

// disconnect(receiver) cuts every connection from the reply to that receiver, so no later finished
// or readyRead arrives for a reply already given up. deleteLater defers the deletion to the event
// loop, which lets this be called from inside the reply's own signal.
void DropReply(QNetworkReply *reply, const QObject *receiver)
{
    reply->disconnect(receiver);
    reply->deleteLater();
}

// The manual redirect policy makes a 3xx answer arrive as the reply itself, with its target in
// RedirectionTargetAttribute, so the caller judges each hop. The transfer timeout aborts a request
// when no data moves for that long; it applies to each request, not to a chain of redirects.
QNetworkRequest QuietRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}
