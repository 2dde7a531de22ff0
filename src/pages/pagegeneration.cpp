#include "pages/pagegeneration.h"

#include "common/common.h"
#include "common/failuretrap.h"
#include "common/urlscheme.h"
#include "pages/listmarkup.h"
#include "subjects/subjectfile.h"

namespace {

// The page around the list: head, headings and lines before it.
QString PageHead(const PageOptions &options)
{
    QString head = QStringLiteral("<HTML>\r\n");
    if (!TrimBlanks(options.title).isEmpty())
        head += QStringLiteral("<HEAD>\r\n<title>") + options.title
            + QStringLiteral("</title>\r\n</HEAD>\r\n");
    head += QStringLiteral("<BODY>\r\n");
    if (!TrimBlanks(options.heading).isEmpty())
        head += QStringLiteral("<h1>") + options.heading + QStringLiteral("</h1>\r\n");
    // Each line belongs to its box, whether or not its heading is written.
    if (options.lineAfterHeading)
        head += QStringLiteral("<hr>\r\n");
    if (!TrimBlanks(options.subheading).isEmpty())
        head += QStringLiteral("<h3>") + options.subheading + QStringLiteral("</h3>\r\n");
    if (options.lineAfterSubheading)
        head += QStringLiteral("<hr>\r\n");
    return head;
}

constexpr QStringView PageTail = u"</BODY>\r\n</HTML>\r\n";

QStringView SpacingMark(bool doubleSpace)
{
    return doubleSpace ? u"<p>\r\n" : u"\r\n";
}

// Appends text with each character that has an entry in `references` written as it.
template <typename Reference>
void AppendEscaped(QString &out, QStringView text, Reference reference)
{
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView written = reference(text, i);
        if (written.isEmpty())
            continue;
        out.append(text.sliced(copied, i - copied)).append(written);
        copied = i + 1;
    }
    out.append(text.sliced(copied));
}

// True when text holds a numeric character reference ("&#26085;", "&#x65E5;") at `at`.
// Subject files written by earlier versions of the program hold every character their
// code page could not take in this form; it can only ever show a character, never markup.
bool IsNumericReference(QStringView text, qsizetype at)
{
    qsizetype i = at + 2;
    if (i > text.size() || text.sliced(at, 2) != u"&#")
        return false;
    const bool hex
        = i < text.size() && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'));
    if (hex)
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && i - digits < 8
        && (QStringView(u"0123456789").contains(text[i])
            || (hex && QStringView(u"abcdefABCDEF").contains(text[i]))))
        ++i;
    return i > digits && i < text.size() && text[i] == QLatin1Char(';');
}

// The references of a link text.
const auto LinkTextReference = [](QStringView text, qsizetype i) -> QStringView {
    switch (text[i].unicode()) {
    case u'&':
        return IsNumericReference(text, i) ? QStringView() : QStringView(u"&amp;");
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    default:
        return {};
    }
};

// A URL comes from the clipboard, which any web page can fill: a double quote would end
// the attribute and let the rest add attributes or script to the page.
const auto UrlReference = [](QStringView text, qsizetype i) -> QStringView {
    return text[i] == QLatin1Char('"') ? QStringView(u"&quot;") : QStringView();
};

} // namespace

void AppendHtmlLink(QString &out, QStringView url, QStringView text)
{
    // Line breaks at the end of a text would split the link over lines.
    while (
        !text.isEmpty() && (text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('\n')))
        text = TrimBlanks(text.chopped(1));
    // Only addresses that open a page or a mail become live links: a subject file may
    // hold anything a clipboard or a bookmarks file gave it (javascript:, data:), and a
    // browser reads the address with its character references decoded.
    if (!IsLinkableUrl(url)) {
        AppendEscaped(out, text, LinkTextReference);
        out.append(u" (");
        AppendEscaped(out, url, LinkTextReference);
        out.append(u")");
        return;
    }
    out.append(u"<a href=\"");
    AppendEscaped(out, url, UrlReference);
    out.append(u"\">");
    AppendEscaped(out, text, LinkTextReference);
    out.append(u"</a>");
}

namespace {

void ReportNotConverted(UserInterface &ui, const QString &path)
{
    ui.setCursor(UserInterface::Cursor::Default);
    ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("HTML ASSISTANT"),
        path + QStringLiteral(" could not be converted to HTML."));
}

} // namespace

QString CreateHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options)
{
    QString page;
    BuildHtmlPage(ui, path, options, [&](QStringView piece) { page.append(piece); });
    return page;
}

void BuildHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options,
    const std::function<void(QStringView)> &out)
{
    // Declared first so that a pending failure is shown after the pointer is back.
    FailureTrap trap(ui);
    BusyCursor busy(ui);
    trap.run([&] {
        out(PageHead(options));
        if (TrimBlanks(path).isEmpty()) {
            out(PageTail);
            return;
        }
        // Each link goes out as soon as it is made, as its list item: the list markup
        // tags a body line by line, and this body never starts or ends with a blank.
        const bool numbered = options.listStyle == ListStyle::Numbered;
        const QStringView mark = SpacingMark(options.doubleSpace);
        QString line;
        QString item;
        bool listed = false;
        // The file is opened first: a missing or locked file or folder fails before
        // anything is read, and is reported here, before the page is ended. The links
        // before a failure stay on the page.
        FailureTrap reading(ui);
        reading.run([&] {
            ForEachSubjectEntry(path, [&](QStringView url, QStringView text) {
                if (!listed)
                    out(numbered ? u"<OL>\r\n" : u"<UL>\r\n");
                listed = true;
                line.truncate(0);
                AppendHtmlLink(line, url, text);
                line.append(mark);
                item.truncate(0);
                AppendListItemTags(item, line);
                out(item);
            });
        });
        reading.reportPending();
        if (listed)
            out(numbered ? u"</OL>\r\n" : u"</UL>\r\n");
        else
            ReportNotConverted(ui, options.fileName.isEmpty() ? path : options.fileName);
        out(PageTail);
    });
}
