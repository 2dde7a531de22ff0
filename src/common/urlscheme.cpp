#include "common/urlscheme.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The characters a reference at text[at] ("&...") stands for (up to two), their count, and
// the reference's length; 0 characters when it is none. Only what can matter before a
// scheme's colon is known by name: the references that stand for a blank, a control
// character, a colon or a letter, digit or sign a scheme may hold. Every other one stands
// for a character no scheme holds, which ends a scheme just as the "&" itself does.
// libxml2 and older parsers leave HTML5's &colon;, &Tab; and &NewLine; as they are, a
// browser does not.
struct Reference {
    char32_t c[2] = {};
    int count = 0;
    qsizetype length = 0;
};

Reference ReadReference(QStringView text, qsizetype at)
{
    Reference reference;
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
            return reference;
        // The semicolon may be left out of a numeric reference.
        reference.length = i < rest.size() && rest[i] == u';' ? i + 1 : i;
        reference.c[0] = value == 0 || value > 0x10FFFF ? 0xFFFD : value;
        reference.count = 1;
        return reference;
    }
    static const struct {
        QStringView name;
        char32_t c[2];
    } Names[] = { { u"&colon;", { U':' } }, { u"&Tab;", { U'\t' } }, { u"&NewLine;", { U'\n' } },
        { u"&plus;", { U'+' } }, { u"&period;", { U'.' } }, { u"&fjlig;", { U'f', U'j' } },
        { u"&amp;", { U'&' } }, { u"&AMP;", { U'&' } } };
    for (const auto &n : Names) {
        if (rest.startsWith(n.name)) {
            reference.length = n.name.size();
            reference.c[0] = n.c[0];
            reference.c[1] = n.c[1];
            reference.count = n.c[1] != 0 ? 2 : 1;
            return reference;
        }
    }
    return reference;
}

// A scheme is kept up to this length; a longer one is none the program knows or allows.
constexpr qsizetype MaxScheme = 64;

enum class SchemeRead {
    None, // a relative address: no scheme
    Scheme, // the scheme is in the buffer
    Undecided, // a scheme longer than MaxScheme: taken as unsafe
};

// Reads the scheme, as a browser does, into `scheme` in small letters. Characters that
// are ignored (blanks and control characters before it, tabs and line breaks anywhere)
// count toward no limit: however many come first, the scheme after them is read. Called
// for every link of a page: it allocates nothing.
SchemeRead ReadScheme(QStringView href, char16_t (&scheme)[MaxScheme], qsizetype &length)
{
    length = 0;
    bool started = false;
    qsizetype i = 0;
    while (i < href.size()) {
        Reference reference;
        if (href[i] == u'&')
            reference = ReadReference(href, i);
        if (reference.count == 0) {
            reference.c[0] = href[i].unicode();
            reference.count = 1;
            reference.length = 1;
        }
        i += reference.length;
        for (int k = 0; k < reference.count; ++k) {
            const char32_t c = reference.c[k];
            if (!started && c <= 0x20)
                continue;
            started = true;
            if (c == U'\t' || c == U'\n' || c == U'\r')
                continue;
            if (c == U':')
                return length > MaxScheme ? SchemeRead::Undecided
                    : length > 0          ? SchemeRead::Scheme
                                          : SchemeRead::None;
            const bool letter = c < 0x80 && IsAsciiLetter(char16_t(c));
            const bool allowed = length == 0 ? letter
                                             : letter || (c < 0x80 && IsAsciiDigit(char16_t(c)))
                    || c == U'+' || c == U'-' || c == U'.';
            if (!allowed)
                return SchemeRead::None;
            if (length < MaxScheme) {
                const char16_t u = char16_t(c);
                scheme[length] = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
            }
            ++length; // past MaxScheme only counted, to know whether a colon follows
        }
    }
    return SchemeRead::None;
}

} // namespace

std::optional<QString> UrlSchemeAsBrowserReads(QStringView href)
{
    char16_t scheme[MaxScheme];
    qsizetype length = 0;
    switch (ReadScheme(href, scheme, length)) {
    case SchemeRead::None:
        return QString();
    case SchemeRead::Scheme:
        return QStringView(scheme, length).toString();
    case SchemeRead::Undecided:
        break;
    }
    return std::nullopt;
}

bool IsLinkableUrl(QStringView href)
{
    char16_t buffer[MaxScheme];
    qsizetype length = 0;
    switch (ReadScheme(href, buffer, length)) {
    case SchemeRead::None:
        return true;
    case SchemeRead::Undecided:
        return false;
    case SchemeRead::Scheme:
        break;
    }
    // Schemes that hand the address to a program (a browser, a mail or news reader, a
    // chat, a phone) and run no script of the page's: anything else stays text, for a
    // scheme not named here may be one a browser runs (javascript:, vbscript:, data:).
    static constexpr QStringView Harmless[] = { u"http", u"https", u"ftp", u"ftps", u"sftp",
        u"file", u"mailto", u"news", u"nntp", u"gopher", u"tel", u"sms", u"xmpp", u"matrix", u"irc",
        u"ircs", u"magnet", u"gemini" };
    const QStringView scheme(buffer, length);
    return std::find(std::begin(Harmless), std::end(Harmless), scheme) != std::end(Harmless);
}

bool MayRunScript(QStringView href)
{
    char16_t buffer[MaxScheme];
    qsizetype length = 0;
    switch (ReadScheme(href, buffer, length)) {
    case SchemeRead::None:
        return false;
    case SchemeRead::Undecided:
        return true;
    case SchemeRead::Scheme:
        break;
    }
    const QStringView scheme(buffer, length);
    return scheme == u"javascript" || scheme == u"vbscript" || scheme == u"data";
}
