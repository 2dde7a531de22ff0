#include "pages/pagegeneration.h"

#include "common/failuretrap.h"
#include "pages/listmarkup.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QChar *CopyTo(QChar *out, QStringView text)
{
    return std::copy(text.begin(), text.end(), out);
}

// The page around the body: head, headings and lines before it, the closing tags after.
void MakeSkeleton(const PageOptions &options, QString &head, QString &tail)
{
    head = QStringLiteral("<HTML>\r\n");
    if (!TrimBlanks(options.title).isEmpty()) {
        head += QStringLiteral("<HEAD>\r\n<title>") + options.title
            + QStringLiteral("</title>\r\n</HEAD>\r\n");
    }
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
    tail = QStringLiteral("</BODY>\r\n</HTML>\r\n");
}

} // namespace

void SubjectEntries::clear()
{
    m_records = std::vector<SubjectEntry>();
    m_source = QString();
}

QString CreateHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options)
{
    // Declared first so that a pending failure is shown after the pointer is back.
    FailureTrap trap(ui);
    BusyCursor busy(ui);

    QString page;
    if (!TrimBlanks(path).isEmpty())
        page = ConvertSubjectFile(ui, path, options.doubleSpace);
    if (!TrimBlanks(page).isEmpty()) {
        trap.run([&] {
            page = options.listStyle == ListStyle::Numbered ? NumberedList(std::move(page))
                                                            : UnnumberedList(std::move(page));
        });
    }
    QString head, tail;
    trap.run([&] {
        MakeSkeleton(options, head, tail);
        SurroundInPlace(page, head, tail);
    });
    return page;
}

QString ConvertSubjectFile(UserInterface &ui, const QString &path, bool doubleSpace)
{
    FailureTrap trap(ui);
    WorkList workList;
    {
        SubjectEntries records = ReadSubjectEntries(ui, path);
        trap.run([&] { FillWorkList(records, workList); });
    }
    trap.run([&] { ConvertWorkList(workList); });

    if (workList.isEmpty()) {
        ui.setCursor(UserInterface::Cursor::Default);
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("HTML ASSISTANT"),
                       path + QStringLiteral(" could not be converted to HTML."));
        return QString();
    }

    const QStringView mark = doubleSpace ? QStringView(u"<p>") : QStringView();
    QString body;
    trap.run([&] {
        qsizetype total = 0;
        for (const QString &link : std::as_const(workList))
            total += link.size() + mark.size() + CrLf.size();
        body.resize(total);
        // Filled from the back, each link released once copied: the links were made in
        // file order, so the memory they leave is at the top of the heap and goes back
        // to the system while the body grows.
        QChar *const start = body.data();
        QChar *out = start + total;
        for (qsizetype i = workList.size(); i-- > 0;) {
            QString &link = workList[i];
            out -= link.size() + mark.size() + CrLf.size();
            CopyTo(CopyTo(CopyTo(out, link), mark), CrLf);
            link = QString();
        }
    });
    workList.clear();
    return body;
}

SubjectEntries ReadSubjectEntries(UserInterface &ui, const QString &path)
{
    SubjectEntries entries;
    FailureTrap trap(ui);
    qint64 length = 0;
    // A missing file fails here, as opening it for reading would.
    if (!trap.run([&] { length = Files::FileSize(path); }) || length == 0)
        return entries;

    BusyCursor busy(ui);
    trap.run([&] {
        entries.m_source = DecodeText(Files::ReadWholeFile(path));
        const QString &source = entries.m_source;
        const QChar *data = source.constData();
        const qsizetype n = source.size();
        qsizetype start = 0;
        while (start < n) {
            // CR LF or a lone CR ends a line; a lone LF belongs to the line.
            qsizetype end = start;
            while (end < n && data[end] != QLatin1Char('\r'))
                ++end;
            const EntryParts parts = SplitEntryLine(QStringView(data + start, end - start));
            entries.m_records.push_back({parts.url, parts.text});
            start = end + 1;
            if (end < n && start < n && data[start] == QLatin1Char('\n'))
                ++start;
        }
    });
    return entries;
}

EntryParts SplitEntryLine(QStringView line)
{
    const QStringView trimmed = TrimBlanks(line);
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {trimmed, QStringView()};
    return {trimmed.left(comma), trimmed.mid(comma + 1)};
}

void FillWorkList(SubjectEntries &records, WorkList &workList)
{
    workList.clear();
    workList.reserve(qsizetype(records.records().size()));
    for (const SubjectEntry &record : records.records()) {
        const QStringView url = TrimBlanks(record.url);
        QStringView text = TrimBlanks(record.text);
        if (text.isEmpty())
            text = url;
        if (url.isEmpty())
            continue; // blank lines and lines starting with a comma carry no link
        QString item;
        item.reserve(url.size() + 1 + text.size());
        item.append(url).append(QLatin1Char(',')).append(text);
        workList.append(std::move(item));
    }
    records.clear();
}

void ConvertWorkList(WorkList &workList)
{
    for (QString &item : workList)
        item = EntryToLink(item);
}

QString EntryToLink(QStringView item)
{
    const EntryParts parts = SplitEntryLine(item);
    return MakeHtmlLink(parts.url, parts.text);
}

QString MakeHtmlLink(QStringView url, QStringView text)
{
    // Line breaks at the end of a text would split the link over lines.
    while (!text.isEmpty() && (text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('\n')))
        text = TrimBlanks(text.chopped(1));

    // A URL comes from the clipboard, which any web page can fill: a double quote would
    // end the attribute and let the rest add attributes or script to the page.
    const QStringView quote = u"&quot;";
    const qsizetype quotes = url.count(QLatin1Char('"'));
    QString link;
    link.reserve(9 + url.size() + quotes * (quote.size() - 1) + 2 + text.size() + 4);
    link.append(u"<a href=\"");
    if (quotes == 0) {
        link.append(url);
    } else {
        for (const QChar c : url) {
            if (c == QLatin1Char('"'))
                link.append(quote);
            else
                link.append(c);
        }
    }
    link.append(u"\">").append(text).append(u"</a>");
    return link;
}
