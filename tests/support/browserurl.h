#pragma once

// How a browser reads an address written in an HTML attribute, for tests and fuzzing to
// hold the program's own reader against: written apart from it, step by step as a
// browser goes. First the character references of the attribute value are decoded as
// the HTML tokenizer decodes them (numeric ones, and every named one that stands for an
// ASCII character; the others stand for characters no scheme holds). Then the URL parser
// strips C0 controls and blanks around the address, removes every tab and line break,
// and reads the scheme.

#include <QString>
#include <QStringView>

namespace BrowserUrl {

inline bool IsAsciiAlpha(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsAsciiAlnum(char32_t c)
{
    return IsAsciiAlpha(c) || (c >= '0' && c <= '9');
}

inline void Append(QString &out, char32_t c)
{
    const char32_t one[1] = { c };
    out.append(QString::fromUcs4(one, 1));
}

// The named references that stand for ASCII characters, with the legacy forms that may
// go without a semicolon.
struct Named {
    const char *name; // without "&"
    const char *text;
};
inline const Named NamedReferences[] = { { "Tab;", "\t" }, { "NewLine;", "\n" }, { "excl;", "!" },
    { "quot;", "\"" }, { "quot", "\"" }, { "QUOT;", "\"" }, { "QUOT", "\"" }, { "num;", "#" },
    { "dollar;", "$" }, { "percnt;", "%" }, { "amp;", "&" }, { "amp", "&" }, { "AMP;", "&" },
    { "AMP", "&" }, { "apos;", "'" }, { "lpar;", "(" }, { "rpar;", ")" }, { "ast;", "*" },
    { "midast;", "*" }, { "plus;", "+" }, { "comma;", "," }, { "period;", "." }, { "sol;", "/" },
    { "colon;", ":" }, { "semi;", ";" }, { "lt;", "<" }, { "lt", "<" }, { "LT;", "<" },
    { "LT", "<" }, { "equals;", "=" }, { "gt;", ">" }, { "gt", ">" }, { "GT;", ">" }, { "GT", ">" },
    { "quest;", "?" }, { "commat;", "@" }, { "lsqb;", "[" }, { "lbrack;", "[" }, { "bsol;", "\\" },
    { "rsqb;", "]" }, { "rbrack;", "]" }, { "Hat;", "^" }, { "lowbar;", "_" }, { "UnderBar;", "_" },
    { "grave;", "`" }, { "DiacriticalGrave;", "`" }, { "lcub;", "{" }, { "lbrace;", "{" },
    { "verbar;", "|" }, { "vert;", "|" }, { "VerticalLine;", "|" }, { "rcub;", "}" },
    { "rbrace;", "}" }, { "fjlig;", "fj" } };

// What numeric references to 0x80..0x9F stand for.
inline char32_t Windows1252(char32_t c)
{
    static const char32_t table[32]
        = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
              0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };
    return c >= 0x80 && c <= 0x9F ? table[c - 0x80] : c;
}

// An attribute value with its character references decoded.
inline QString DecodeAttribute(QStringView value)
{
    QString out;
    qsizetype i = 0;
    while (i < value.size()) {
        const QChar c = value[i];
        if (c == QChar(0)) {
            out.append(QChar(0xFFFD)); // the tokenizer's answer to a NUL
            ++i;
            continue;
        }
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        const QStringView rest = value.sliced(i + 1);
        if (!rest.isEmpty() && rest[0] == u'#') {
            const bool hex = rest.size() > 1 && (rest[1] == u'x' || rest[1] == u'X');
            qsizetype j = hex ? 2 : 1;
            const qsizetype first = j;
            char32_t number = 0;
            for (; j < rest.size(); ++j) {
                const char16_t d = rest[j].unicode();
                int digit = -1;
                if (d >= '0' && d <= '9')
                    digit = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    digit = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    digit = d - 'A' + 10;
                if (digit < 0)
                    break;
                if (number <= 0x10FFFF)
                    number = number * (hex ? 16 : 10) + char32_t(digit);
            }
            if (j == first) {
                out.append(c); // "&#" with no digits is text
                ++i;
                continue;
            }
            if (j < rest.size() && rest[j] == u';')
                ++j;
            if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
                number = 0xFFFD;
            Append(out, Windows1252(number));
            i += 1 + j;
            continue;
        }
        // The longest name that matches.
        const Named *best = nullptr;
        qsizetype bestLength = 0;
        for (const Named &named : NamedReferences) {
            const QLatin1StringView name(named.name);
            if (rest.startsWith(name) && name.size() > bestLength) {
                best = &named;
                bestLength = name.size();
            }
        }
        // In an attribute a name without its semicolon is text when a letter, a digit or
        // "=" follows.
        if (best && !QLatin1StringView(best->name).endsWith(u';') && bestLength < rest.size()
            && (IsAsciiAlnum(rest[bestLength].unicode()) || rest[bestLength] == u'='))
            best = nullptr;
        if (!best) {
            out.append(c);
            ++i;
            continue;
        }
        out.append(QLatin1StringView(best->text));
        i += 1 + bestLength;
    }
    return out;
}

// The scheme of a URL string as the URL parser reads it, in small letters; empty for none.
inline QString UrlScheme(QStringView url)
{
    qsizetype start = 0;
    qsizetype end = url.size();
    while (start < end && url[start].unicode() <= 0x20)
        ++start;
    while (end > start && url[end - 1].unicode() <= 0x20)
        --end;
    QString input;
    for (const QChar c : url.sliced(start, end - start))
        if (c != u'\t' && c != u'\n' && c != u'\r')
            input.append(c);
    if (input.isEmpty() || !IsAsciiAlpha(input[0].unicode()))
        return QString();
    QString scheme;
    for (const QChar c : input) {
        const char16_t u = c.unicode();
        if (u == ':')
            return scheme;
        if (!IsAsciiAlnum(u) && u != '+' && u != '-' && u != '.')
            return QString();
        scheme.append(c.toLower());
    }
    return QString(); // no colon: a relative address
}

// The scheme of an address written in an HTML attribute.
inline QString Scheme(QStringView href)
{
    return UrlScheme(DecodeAttribute(href));
}

} // namespace BrowserUrl
