#pragma once

#include <QString>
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

// The complete page text for the subject file at path. A blank path reads no file and
// gives a page without a list.
QString CreateHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options);

// The same page handed to out piece by piece, front to back, while the subject file is
// read: a page need not be held whole to be written to a file.
void BuildHtmlPage(UserInterface &ui, const QString &path, const PageOptions &options,
    const std::function<void(QStringView)> &out);

// One anchor element. In the text, which comes from the clipboard or a file, "&", "<"
// and ">" are written as references, so that a browser shows it as it was typed; in the
// URL a double quote is written as &quot; so that it cannot end the attribute. Appended
// to out; line breaks at the end of the text are left out.
void AppendHtmlLink(QString &out, QStringView url, QStringView text);
