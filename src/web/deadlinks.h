#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct AppState;
class UserInterface;

// The subject files' side of the link check: which links they hold, and the two changes
// the user may make from the check's results. Every change reads the file afresh and
// touches only the chosen lines, as they are on disk then; it goes through the safe
// writer and never makes a file too long to load.

// One entry of a subject file, with the line it stands on.
struct FiledLink {
    QString subject; // the subject name, as listed
    QString path; // the stored file
    QString line; // the whole line, as read
    QString url;
    QString text;
};

// Every entry of the subject files named as stored in the data directory (NEWS.URL,
// news.url), in the order given and file order. A file that cannot be read is reported
// (as any reading is) and left out.
QList<FiledLink> ReadFiledLinks(AppState &state, UserInterface &ui, const QStringList &storedFiles);

// The entry line with its URL replaced: everything after the URL stays as it was.
QString LineWithNewUrl(const QString &line, const QString &newUrl);

// The new address as a subject file can hold it: a comma would end the URL there.
QString StorableUrl(const QString &address);

struct LinkChangeResult {
    QList<FiledLink> changed; // as they were
    QList<FiledLink> missing; // no longer in their files as they were read
};

// Puts each link's new address (the same position in newUrls) in place of its URL.
LinkChangeResult ReplaceLinkUrls(
    AppState &state, UserInterface &ui, const QList<FiledLink> &links, const QStringList &newUrls);

// Takes the links out of their subject files. Nothing is lost: each line is first added
// to "DEAD LINKS.URL" in the REMOVED folder (continued in "DEAD LINKS 2.URL" and so on
// when one would grow too long), and taken out of its file only once kept there.
LinkChangeResult RetireLinks(AppState &state, UserInterface &ui, const QList<FiledLink> &links);

// Where retired links are kept.
QString DeadLinksPath(const AppState &state, int number = 1);
