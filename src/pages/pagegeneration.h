#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <functional>
#include <vector>

class UserInterface;
class WorkList;

enum class ListStyle { Unnumbered, Numbered };

// What the page creator supplies for one page. The defaults are those of a freshly
// opened page creator: no texts, an unnumbered list, single spacing, a line under the
// subheading only.
struct PageOptions {
    QString title;
    QString heading;
    QString subheading;
    ListStyle listStyle = ListStyle::Unnumbered;
    bool doubleSpace = false;
    bool lineAfterHeading = false;
    bool lineAfterSubheading = true;
};

// One line of a subject file: before and after its first comma.
struct SubjectEntry {
    QStringView url;
    QStringView text;
};

// The records of one subject file. They point into the file's text, held here, so a
// large file costs one copy of its text and no string per record.
class SubjectEntries {
public:
    SubjectEntries() = default;
    SubjectEntries(SubjectEntries &&) = default;
    SubjectEntries &operator=(SubjectEntries &&) = default;
    SubjectEntries(const SubjectEntries &) = delete;
    SubjectEntries &operator=(const SubjectEntries &) = delete;

    const std::vector<SubjectEntry> &records() const { return m_records; }
    bool isEmpty() const { return m_records.empty(); }
    void clear();

private:
    friend SubjectEntries ReadSubjectEntries(UserInterface &ui, const QString &path);
    friend void FillWorkList(SubjectEntries &records, WorkList &workList);
    QString m_source;
    std::vector<SubjectEntry> m_records;
};

// The work list: the file's entries as "URL,text", then as links, in file order. The
// items lie end to end in one buffer: a large file costs one allocation instead of one
// per entry, and the items become links and then the list body inside that buffer.
class WorkList {
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QStringView at(qsizetype i) const;
    QStringList toStringList() const;

    void reserve(qsizetype items, qsizetype characters);
    void append(QStringView item);
    // Appends first, separator and second as one item.
    void append(QStringView first, QChar separator, QStringView second);
    void clear();

    // Replaces every item i by a string of newLengths[i] characters that write(item, out)
    // writes at out. The item's characters stay readable while it is written.
    template <typename Write>
    void replaceEach(const std::vector<qsizetype> &newLengths, Write &&write);

    // All items joined, each followed by suffix; the list is empty afterwards.
    QString takeJoined(QStringView suffix);

private:
    friend void FillWorkList(SubjectEntries &records, WorkList &workList);
    qsizetype startOf(qsizetype i) const { return i == 0 ? 0 : m_ends[size_t(i - 1)]; }

    QString m_text;
    std::vector<qsizetype> m_ends;
};

// The complete page text for the subject file at path. A blank path reads no file and
// gives a page without a list.
QString CreateHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options);

// Every link of the file, each followed by the spacing mark and CR LF; empty (after
// telling the user) when the file has no usable entry.
QString ConvertSubjectFile(UserInterface &ui, const QString &path, bool doubleSpace);

// The file's lines as records, in order. CR LF or a lone CR ends a line; a lone LF stays
// inside its line. A failure is reported; the records read until then are returned.
SubjectEntries ReadSubjectEntries(UserInterface &ui, const QString &path);

struct EntryParts {
    QStringView url;
    QStringView text;
};

// The trimmed line split at its first comma; no comma: all of it is the URL part.
EntryParts SplitEntryLine(QStringView line);

// Calls entry(url, text) for every entry of the subject file at path, in file order, by
// the same rules as the page: a missing text is the URL, lines without a URL are skipped.
// Nothing is reported: a failure throws, after the entries before it.
void ForEachSubjectEntry(
    const QString &path, const std::function<void(QStringView url, QStringView text)> &entry);

// Fills the work list with "URL,text" for every record with a URL (a missing text
// becomes the URL), then empties the records.
void FillWorkList(SubjectEntries &records, WorkList &workList);

// Replaces every item by its link.
void ConvertWorkList(WorkList &workList);

QString EntryToLink(QStringView item);

// One anchor element. The text is copied as it stands, markup included; a double quote
// in the URL is written as &quot; so that it cannot end the attribute.
QString MakeHtmlLink(QStringView url, QStringView text);

template <typename Write>
void WorkList::replaceEach(const std::vector<qsizetype> &newLengths, Write &&write)
{
    // Working from the back inside the buffer is safe while no item starts before its
    // old place: then the items not yet replaced lie in front of everything written.
    qsizetype total = 0;
    bool inPlace = true;
    for (qsizetype i = 0; i < size(); ++i) {
        inPlace = inPlace && total >= startOf(i);
        total += newLengths[size_t(i)];
    }
    QString scratch;
    if (!inPlace) {
        // Items that shrink (a text of many line breaks) would overwrite unread ones.
        QString replaced(total, Qt::Uninitialized);
        qsizetype start = 0;
        qsizetype end = 0;
        for (qsizetype i = 0; i < size(); ++i) {
            const qsizetype oldEnd = m_ends[size_t(i)];
            write(QStringView(m_text).mid(start, oldEnd - start), replaced.data() + end);
            start = oldEnd;
            end += newLengths[size_t(i)];
            m_ends[size_t(i)] = end;
        }
        m_text = std::move(replaced);
        return;
    }
    if (total > m_text.size())
        m_text.resize(total);
    qsizetype end = total;
    for (qsizetype i = size(); i-- > 0;) {
        const qsizetype length = newLengths[size_t(i)];
        scratch.resize(length);
        write(at(i), scratch.data());
        end -= length;
        std::copy(scratch.cbegin(), scratch.cend(), m_text.begin() + end);
        m_ends[size_t(i)] = end + length;
    }
    m_text.truncate(total);
}
