#include "common/urlscheme.h"

#include <algorithm>

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The character a reference at text[at] ("&...") stands for, and its length; 0 when it
// is none. Only what can matter before a scheme's colon is known by name: libxml2 and
// older parsers leave HTML5's &colon;, &Tab; and &NewLine; as they are, a browser does not.
char32_t ReadReference(QStringView text, qsizetype at, qsizetype &length)
{
    const QStringView rest = text.sliced(at);
    if (rest.size() > 2 && rest[1] == u'#') {
        const bool hex = rest.size() > 3 && (rest[2] == u'x' || rest[2] == u'X');
        qsizetype i = hex ? 3 : 2;
        char32_t value = 0;
        const qsizetype digits = i;
        for (; i < rest.size(); ++i) {
            const char16_t c = rest[i].unicode();
            int digit = -1;
            if (IsAsciiDigit(c))
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                break;
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
        }
        if (i == digits)
            return 0;
        // The semicolon may be left out of a numeric reference.
        length = i < rest.size() && rest[i] == u';' ? i + 1 : i;
        return value == 0 || value > 0x10FFFF ? 0xFFFD : value;
    }
    static const struct {
        QStringView name;
        char32_t c;
    } Names[] = { { u"&colon;", U':' }, { u"&Tab;", U'\t' }, { u"&NewLine;", U'\n' },
        { u"&plus;", U'+' }, { u"&period;", U'.' }, { u"&amp;", U'&' }, { u"&AMP;", U'&' } };
    for (const auto &n : Names) {
        if (rest.startsWith(n.name)) {
            length = n.name.size();
            return n.c;
        }
    }
    return 0;
}

// Only the start of the address matters: the scheme ends at its first colon, within the
// first MaxDecoded characters. Written into `scheme`, in small letters; its length, 0 for
// none. Called for every link of a page: it allocates nothing.
constexpr qsizetype MaxDecoded = 64;

qsizetype ReadScheme(QStringView href, char16_t (&scheme)[MaxDecoded])
{
    qsizetype length = 0;
    bool started = false;
    qsizetype i = 0;
    for (qsizetype decoded = 0; i < href.size() && decoded < MaxDecoded; ++decoded) {
        char32_t c = href[i].unicode();
        qsizetype step = 1;
        if (c == u'&') {
            qsizetype referenceLength = 0;
            if (const char32_t r = ReadReference(href, i, referenceLength)) {
                c = r < 0x10000 ? r : U'\uFFFD';
                step = referenceLength;
            }
        }
        i += step;
        // Control characters and blanks before it are ignored; tabs and line breaks anywhere.
        if (!started && c <= 0x20)
            continue;
        started = true;
        if (c == U'\t' || c == U'\n' || c == U'\r')
            continue;
        if (c == U':')
            return length;
        const char16_t u = char16_t(c); // a reference beyond U+FFFF is U+FFFD by now
        const bool allowed = length == 0
            ? IsAsciiLetter(u)
            : IsAsciiLetter(u) || IsAsciiDigit(u) || u == u'+' || u == u'-' || u == u'.';
        if (!allowed)
            return 0;
        scheme[length++] = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    return 0;
}

} // namespace

QString UrlSchemeAsBrowserReads(QStringView href)
{
    char16_t scheme[MaxDecoded];
    return QStringView(scheme, ReadScheme(href, scheme)).toString();
}

bool IsLinkableUrl(QStringView href)
{
    char16_t buffer[MaxDecoded];
    const QStringView scheme(buffer, ReadScheme(href, buffer));
    return scheme.isEmpty() || scheme == u"http" || scheme == u"https" || scheme == u"ftp"
        || scheme == u"file" || scheme == u"mailto";
}
