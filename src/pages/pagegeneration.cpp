#include "pages/pagegeneration.h"

#include "common/failuretrap.h"
#include "pages/listmarkup.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

QChar *CopyTo(QChar *out, QStringView text)
{
    return std::copy(text.begin(), text.end(), out);
}

// Copies text, with afterLf after every LF in it.
QChar *CopyAfterLf(QChar *out, QStringView text, QStringView afterLf)
{
    if (!afterLf.isEmpty()) {
        for (qsizetype lf; (lf = text.indexOf(QLatin1Char('\n'))) >= 0;) {
            out = CopyTo(out, text.first(lf + 1));
            out = CopyTo(out, afterLf);
            text = text.sliced(lf + 1);
        }
    }
    return CopyTo(out, text);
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

    // Writes the link at out and returns its end; afterLf goes in after every LF.
    QChar *write(QChar *out, QStringView afterLf = QStringView()) const
    {
        out = CopyTo(out, Open);
        QStringView rest = url;
        for (qsizetype quote; quotes > 0 && (quote = rest.indexOf(QLatin1Char('"'))) >= 0;) {
            out = CopyAfterLf(out, rest.first(quote), afterLf);
            out = CopyTo(out, Quote);
            rest = rest.sliced(quote + 1);
        }
        out = CopyAfterLf(out, rest, afterLf);
        out = CopyTo(out, Middle);
        out = CopyAfterLf(out, text, afterLf);
        return CopyTo(out, Close);
    }

    // The most characters write() can need for a line of the given length: every
    // character of the URL could become a reference, every one of the text (which may
    // repeat the URL) an LF and a tag.
    static qsizetype mostFor(qsizetype lineLength, QStringView afterLf)
    {
        return Open.size() + Middle.size() + Close.size()
            + lineLength * (Quote.size() + 1 + 2 * afterLf.size());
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

bool CompleteEntry(EntryParts &parts)
{
    parts.url = TrimBlanks(parts.url);
    parts.text = TrimBlanks(parts.text);
    if (parts.text.isEmpty())
        parts.text = parts.url;
    return !parts.url.isEmpty();
}

constexpr QStringView ItemTag = u"<LI>";

QStringView SpacingMark(bool doubleSpace)
{
    return doubleSpace ? u"<p>\r\n" : u"\r\n";
}

void ReportNotConverted(UserInterface &ui, const QString &path)
{
    ui.setCursor(UserInterface::Cursor::Default);
    ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("HTML ASSISTANT"),
        path + QStringLiteral(" could not be converted to HTML."));
}

// Makes room for at least `characters` in the page. The room not yet written is asked
// to be backed by large memory pages where the system has them: memory is cheap to
// reserve but costly to touch a small page at a time, and a page of a large subject
// file runs to tens of megabytes.
void ReservePage(QString &page, qsizetype characters)
{
    page.reserve(characters);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr quintptr HugePage = 2 * 1024 * 1024;
    const auto free = reinterpret_cast<quintptr>(page.data() + page.size());
    const auto end = reinterpret_cast<quintptr>(page.data() + page.capacity());
    const quintptr first = (free + HugePage - 1) & ~(HugePage - 1);
    const quintptr last = end & ~(HugePage - 1);
    // Only advice: where it is refused, the page is built all the same.
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
// Backs the page's reserved room with memory on a second thread, a few megabytes ahead
// of the writing: giving a process fresh memory is the slowest part of building a large
// page here, and this way it overlaps the decoding instead of interrupting it. The
// thread only asks the system to back the memory; it never reads or writes it.
class PageMemoryAhead {
public:
    explicit PageMemoryAhead(QString &page)
    {
        const auto start = reinterpret_cast<quintptr>(page.data() + page.size());
        m_next = (start + Step - 1) & ~(Step - 1);
        m_limit = reinterpret_cast<quintptr>(page.data() + page.capacity()) & ~(Step - 1);
        m_written = start;
        if (m_limit >= m_next + 2 * Step)
            m_thread = std::thread([this] { run(); });
    }
    ~PageMemoryAhead() { stop(); }
    PageMemoryAhead(const PageMemoryAhead &) = delete;
    PageMemoryAhead &operator=(const PageMemoryAhead &) = delete;

    // The page is written up to end.
    void advance(const QChar *end)
    {
        const auto at = reinterpret_cast<quintptr>(end);
        if (!m_thread.joinable() || at < m_told + Step)
            return;
        m_told = at;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_written = at;
        }
        m_wake.notify_one();
    }

    // Must be called before the page's buffer moves or goes away.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    static constexpr quintptr Step = 2 * 1024 * 1024;
    static constexpr quintptr Ahead = 4 * Step;

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            if (m_next < m_limit && m_next < m_written + Ahead) {
                const quintptr at = m_next;
                m_next += Step;
                lock.unlock();
                // Only advice as well: where it fails, the writing backs the memory itself.
                madvise(reinterpret_cast<void *>(at), Step, MADV_POPULATE_WRITE);
                lock.lock();
            } else {
                m_wake.wait(lock);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    quintptr m_next = 0;
    quintptr m_limit = 0;
    quintptr m_written = 0;
    bool m_done = false;
    quintptr m_told = 0;
    std::thread m_thread;
};
#else
class PageMemoryAhead {
public:
    explicit PageMemoryAhead(QString &) { }
    void advance(const QChar *) { }
    void stop() { }
};
#endif

constexpr qsizetype ReadPiece = 256 * 1024;

// Calls line(QStringView) for every line of the subject file at path, in order: CR LF
// or a lone CR ends a line, a lone LF stays inside its line. The file is read in pieces
// twice, first to find its encoding, then to decode it, so a large file is never held
// whole. A failure throws; the lines before it have been passed on.
template <typename Line>
void ForEachSubjectLine(const QString &path, Line &&line)
{
    Files::InputFile file(path);
    QByteArray bytes(ReadPiece, Qt::Uninitialized);
    EncodingCheck check;
    for (qint64 got = 1; !check.isSettled() && got > 0;) {
        got = file.read(bytes.data(), bytes.size());
        check.add(QByteArrayView(bytes.constData(), got));
    }
    const TextEncoding encoding = check.encoding();
    file.rewind();

    QString characters(bytes.size(), Qt::Uninitialized);
    qsizetype filled = 0;
    // The last piece ended with a CR: an LF at the start of this one belongs to it.
    bool afterCr = false;
    for (;;) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        filled += got;
        const bool atEnd = got == 0;
        // Complete lines only: up to the last CR, which is never inside a character.
        const qsizetype cut
            = atEnd ? filled : QByteArrayView(bytes.constData(), filled).lastIndexOf('\r') + 1;
        if (cut == 0) {
            if (atEnd)
                break;
            if (filled == bytes.size()) { // a line longer than the buffer
                bytes.resize(bytes.size() * 2);
                characters.resize(bytes.size());
            }
            continue;
        }
        QChar *const begin = characters.data();
        const QChar *const end
            = DecodeTextTo(encoding, QByteArrayView(bytes.constData(), cut), begin);
        const QChar *at = begin;
        if (afterCr && at < end && *at == QLatin1Char('\n'))
            ++at;
        afterCr = false;
        while (at < end) {
            const qsizetype cr = QStringView(at, end).indexOf(QLatin1Char('\r'));
            const QChar *const stop = cr < 0 ? end : at + cr;
            line(QStringView(at, stop));
            if (stop == end)
                break;
            at = stop + 1;
            if (at == end)
                afterCr = true;
            else if (*at == QLatin1Char('\n'))
                ++at;
        }
        std::memmove(bytes.data(), bytes.constData() + cut, size_t(filled - cut));
        filled -= cut;
        if (atEnd)
            break;
    }
}

// ForEachSubjectLine for a step of the page creator: a missing file fails before
// anything is read, an empty one reads nothing, prepare(size in bytes) runs before the
// first line. Failures are reported on return, with the pointer busy until then.
template <typename Prepare, typename Line>
void ReadSubjectLines(UserInterface &ui, const QString &path, Prepare &&prepare, Line &&line)
{
    FailureTrap trap(ui);
    qint64 length = 0;
    // A missing file fails here, as opening it for reading would.
    if (!trap.run([&] { length = Files::FileSize(path); }) || length == 0)
        return;
    BusyCursor busy(ui);
    trap.run([&] {
        prepare(length);
        ForEachSubjectLine(path, line);
    });
}

// Appends the link of every usable line of the subject file to page, each followed by
// suffix; a non-empty itemTag goes in front of each link and after every LF inside it.
// Failures are reported; the links written until then stay. False when none was written.
bool AppendSubjectLinks(UserInterface &ui, const QString &path, QStringView suffix,
    QStringView itemTag, QString &page)
{
    const qsizetype start = page.size();
    std::optional<PageMemoryAhead> memory;
    const auto prepare = [&](qint64 length) {
        // Room for a page of typical entries, so that it rarely has to grow.
        ReservePage(page, page.size() + 2 * qsizetype(length) + 1024);
        memory.emplace(page);
    };
    ReadSubjectLines(ui, path, prepare, [&](QStringView line) {
        EntryParts parts = SplitEntryLine(line);
        if (!CompleteEntry(parts))
            return;
        const LinkPlan link = PlanHtmlLink(parts.url, parts.text);
        const qsizetype at = page.size();
        const qsizetype most
            = itemTag.size() + LinkPlan::mostFor(line.size(), itemTag) + suffix.size();
        if (page.capacity() - at < most) {
            memory->stop();
            ReservePage(page, std::max(2 * page.capacity(), at + most));
        }
        page.resize(at + most);
        QChar *out = CopyTo(page.data() + at, itemTag);
        // One look for an LF in the line spares a look in each part of the link.
        out = link.write(out, line.contains(QLatin1Char('\n')) ? itemTag : QStringView());
        out = CopyTo(out, suffix);
        page.truncate(out - page.constData());
        memory->advance(out);
    });
    return page.size() > start;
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

    // The page is written front to back into one string: head, list, tail. The list
    // tags and the spacing mark go in with each link, as the list markup would add
    // them to the body (the body never starts or ends with a blank and ends in LF).
    QString page;
    trap.run([&] {
        QString head, tail;
        MakeSkeleton(options, head, tail);
        const bool numbered = options.listStyle == ListStyle::Numbered;
        page.reserve(head.size() + tail.size());
        page.append(head);
        if (TrimBlanks(path).isEmpty()) {
            page.append(tail);
            return;
        }
        page.append(numbered ? u"<OL>\r\n" : u"<UL>\r\n");
        if (AppendSubjectLinks(ui, path, SpacingMark(options.doubleSpace), ItemTag, page)) {
            page.append(numbered ? u"</OL>\r\n" : u"</UL>\r\n");
        } else {
            page.truncate(head.size());
            ReportNotConverted(ui, path);
        }
        page.append(tail);
    });
    return page;
}

QString ConvertSubjectFile(UserInterface &ui, const QString &path, bool doubleSpace)
{
    QString body;
    if (!AppendSubjectLinks(ui, path, SpacingMark(doubleSpace), QStringView(), body)) {
        ReportNotConverted(ui, path);
        return QString();
    }
    return body;
}

SubjectEntries ReadSubjectEntries(UserInterface &ui, const QString &path)
{
    SubjectEntries entries;
    // The lines lie end to end in one string; they become records once it has stopped
    // growing, so that no record points into a buffer that has moved.
    std::vector<qsizetype> ends;
    ReadSubjectLines(
        ui, path, [&](qint64 length) { entries.m_source.reserve(qsizetype(length)); },
        [&](QStringView line) {
            entries.m_source.append(line);
            ends.push_back(entries.m_source.size());
        });
    const QStringView source(entries.m_source);
    qsizetype start = 0;
    for (const qsizetype end : ends) {
        const EntryParts parts = SplitEntryLine(source.sliced(start, end - start));
        entries.m_records.push_back({ parts.url, parts.text });
        start = end;
    }
    return entries;
}

void ForEachSubjectEntry(
    const QString &path, const std::function<void(QStringView url, QStringView text)> &entry)
{
    ForEachSubjectLine(path, [&](QStringView line) {
        EntryParts parts = SplitEntryLine(line);
        if (CompleteEntry(parts))
            entry(parts.url, parts.text);
    });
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
        EntryParts entry{ record.url, record.text };
        if (!CompleteEntry(entry))
            continue;
        const QStringView url = entry.url;
        const QStringView text = entry.text;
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
