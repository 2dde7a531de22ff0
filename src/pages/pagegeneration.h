#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class UserInterface;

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
    QString m_source;
    std::vector<SubjectEntry> m_records;
};

// The work list: the file's entries as "URL,text", then as links, in file order.
using WorkList = QStringList;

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

// Fills the work list with "URL,text" for every record with a URL (a missing text
// becomes the URL), then empties the records.
void FillWorkList(SubjectEntries &records, WorkList &workList);

// Replaces every item by its link.
void ConvertWorkList(WorkList &workList);

QString EntryToLink(QStringView item);

// One anchor element. The text is copied as it stands, markup included; a double quote
// in the URL is written as &quot; so that it cannot end the attribute.
QString MakeHtmlLink(QStringView url, QStringView text);
