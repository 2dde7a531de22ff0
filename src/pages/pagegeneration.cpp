#include "pages/pagegeneration.h"

#include "common/failuretrap.h"
#include "pages/listmarkup.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

    const QString suffix = doubleSpace ? QStringLiteral("<p>\r\n") : CrLf;
    QString body;
    trap.run([&] { body = workList.takeJoined(suffix); });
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
            entries.m_records.push_back({ parts.url, parts.text });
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
        return { trimmed, QStringView() };
    return { trimmed.left(comma), trimmed.mid(comma + 1) };
}

void FillWorkList(SubjectEntries &records, WorkList &workList)
{
    workList.clear();

    // First the records become the items' parts, in place: URL and text trimmed, a
    // missing text replaced by the URL; records without a URL (blank lines, lines
    // starting with a comma) are dropped. This pass also measures, so that the list is
    // allocated once, and finds out whether every item fits where its line was: an item
    // is its line without the line break and the blanks, unless a missing text repeats
    // the URL.
    std::vector<SubjectEntry> &parts = records.m_records;
    const QChar *const source = records.m_source.constData();
    size_t kept = 0;
    qsizetype characters = 0;
    bool fitsInPlace = true;
    for (const SubjectEntry &record : parts) {
        const QStringView url = TrimBlanks(record.url);
        QStringView text = TrimBlanks(record.text);
        if (url.isEmpty())
            continue;
        if (text.isEmpty())
            text = url;
        fitsInPlace = fitsInPlace && characters <= url.data() - source;
        characters += url.size() + 1 + text.size();
        parts[kept++] = { url, text };
    }
    parts.resize(kept);
    fitsInPlace = fitsInPlace && kept > 0 && characters <= records.m_source.size();

    if (fitsInPlace) {
        // Written over the file's text, front to back: each item lands at or before the
        // place its parts are read from, so a large file needs no second buffer.
        QString buffer = std::exchange(records.m_source, QString());
        QChar *const data = buffer.data();
        std::vector<qsizetype> ends;
        ends.reserve(kept);
        qsizetype at = 0;
        for (const SubjectEntry &part : parts) {
            const bool textIsUrl = part.text.data() == part.url.data();
            std::memmove(data + at, part.url.data(), size_t(part.url.size()) * sizeof(QChar));
            const qsizetype urlAt = at;
            at += part.url.size();
            data[at++] = QLatin1Char(',');
            // A repeated URL is copied from where it now stands.
            const QChar *from = textIsUrl ? data + urlAt : part.text.data();
            std::memmove(data + at, from, size_t(part.text.size()) * sizeof(QChar));
            at += part.text.size();
            ends.push_back(at);
        }
        buffer.truncate(at);
        workList.m_text = std::move(buffer);
        workList.m_ends = std::move(ends);
    } else {
        // Room for what the items become in the same buffer: a link is 18 characters
        // longer than its item, the body adds a mark and a line break, the list an item
        // tag. The buffer is then not copied on its way to a page.
        constexpr qsizetype Growth = 18 + 5 + 4;
        workList.reserve(qsizetype(kept), characters + qsizetype(kept) * Growth + 256);
        for (const SubjectEntry &part : parts)
            workList.append(part.url, QLatin1Char(','), part.text);
    }
    records.clear();
}

namespace {

// A link measured before it is written, so that the work list can hold it in place.
struct LinkPlan {
    QStringView url;
    QStringView text;
    qsizetype quotes = 0;

    static constexpr QStringView Open = u"<a href=\"";
    static constexpr QStringView Middle = u"\">";
    static constexpr QStringView Close = u"</a>";
    static constexpr QStringView Quote = u"&quot;";

    qsizetype length() const
    {
        return Open.size() + url.size() + quotes * (Quote.size() - 1) + Middle.size() + text.size()
            + Close.size();
    }

    void write(QChar *out) const
    {
        out = CopyTo(out, Open);
        if (quotes == 0) {
            out = CopyTo(out, url);
        } else {
            for (const QChar c : url)
                out = c == QLatin1Char('"') ? CopyTo(out, Quote) : (*out = c, out + 1);
        }
        out = CopyTo(out, Middle);
        out = CopyTo(out, text);
        CopyTo(out, Close);
    }
};

LinkPlan PlanHtmlLink(QStringView url, QStringView text)
{
    // Line breaks at the end of a text would split the link over lines.
    while (
        !text.isEmpty() && (text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('\n')))
        text = TrimBlanks(text.chopped(1));
    // A URL comes from the clipboard, which any web page can fill: a double quote would
    // end the attribute and let the rest add attributes or script to the page.
    return { url, text, url.count(QLatin1Char('"')) };
}

LinkPlan PlanEntryLink(QStringView item)
{
    const EntryParts parts = SplitEntryLine(item);
    return PlanHtmlLink(parts.url, parts.text);
}

} // namespace

void ConvertWorkList(WorkList &workList)
{
    std::vector<qsizetype> lengths(size_t(workList.size()));
    for (qsizetype i = 0; i < workList.size(); ++i)
        lengths[size_t(i)] = PlanEntryLink(workList.at(i)).length();
    workList.replaceEach(
        lengths, [](QStringView item, QChar *out) { PlanEntryLink(item).write(out); });
}

QString EntryToLink(QStringView item)
{
    const EntryParts parts = SplitEntryLine(item);
    return MakeHtmlLink(parts.url, parts.text);
}

QString MakeHtmlLink(QStringView url, QStringView text)
{
    const LinkPlan plan = PlanHtmlLink(url, text);
    QString link(plan.length(), Qt::Uninitialized);
    plan.write(link.data());
    return link;
}

QStringView WorkList::at(qsizetype i) const
{
    const qsizetype start = startOf(i);
    return QStringView(m_text).mid(start, m_ends[size_t(i)] - start);
}

QStringList WorkList::toStringList() const
{
    QStringList items;
    for (qsizetype i = 0; i < size(); ++i)
        items.append(at(i).toString());
    return items;
}

void WorkList::reserve(qsizetype items, qsizetype characters)
{
    m_ends.reserve(size_t(items));
    m_text.reserve(characters);
}

void WorkList::append(QStringView item)
{
    m_text.append(item);
    m_ends.push_back(m_text.size());
}

void WorkList::append(QStringView first, QChar separator, QStringView second)
{
    m_text.append(first).append(separator).append(second);
    m_ends.push_back(m_text.size());
}

void WorkList::clear()
{
    m_text = QString();
    m_ends = std::vector<qsizetype>();
}

QString WorkList::takeJoined(QStringView suffix)
{
    const qsizetype count = size();
    const qsizetype oldTotal = m_text.size();
    const qsizetype total = oldTotal + count * suffix.size();
    // Each item moves towards the end by the suffixes in front of it: from the back,
    // nothing is overwritten before it has moved.
    m_text.resize(total);
    QChar *data = m_text.data();
    qsizetype end = total;
    for (qsizetype i = count; i-- > 0;) {
        const qsizetype start = startOf(i);
        const qsizetype stop = m_ends[size_t(i)];
        end -= suffix.size();
        CopyTo(data + end, suffix);
        std::move_backward(data + start, data + stop, data + end);
        end -= stop - start;
    }
    m_ends = std::vector<qsizetype>();
    return std::exchange(m_text, QString());
}
