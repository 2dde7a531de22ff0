#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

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
    // How messages name the subject file: the current file name as the program holds it
    // (NEWS.URL), which may differ from the path read (news.url). Empty: that path.
    QString fileName;
};

// One line of a subject file: before and after its first comma.
struct SubjectEntry {
    QString url;
    QString text;
};
using SubjectEntries = QList<SubjectEntry>;

// The file's entries as "URL,text", then as links, in file order.
using WorkList = QStringList;

// The complete page text for the subject file at path. A blank path reads no file and
// gives a page without a list.
QString CreateHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options);

// The same page handed to out piece by piece, front to back, while the subject file is
// read: a page need not be held whole to be written to a file.
void BuildHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options,
    const std::function<void(QStringView)> &out);

// Every link of the file, each followed by the spacing mark and CR LF; empty (after
// telling the user) when the file has no usable entry.
QString ConvertSubjectFile(UserInterface &ui, const QString &path, bool doubleSpace);

// The file's lines as records, in order, read as TextLineReader reads them. A failure is
// reported; the records read until then are returned.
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

// One anchor element. In the text, which comes from the clipboard or a file, "&", "<"
// and ">" are written as references, so that a browser shows it as it was typed; in the
// URL a double quote is written as &quot; so that it cannot end the attribute.
QString MakeHtmlLink(QStringView url, QStringView text);
