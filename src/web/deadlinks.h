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
// news.url), in the order given and file order. A file that cannot be read is left out:
// without `unread` it is reported as any reading is; with it, nothing is shown and each
// such file is named there with the reason, for one message about them all.
QList<FiledLink> ReadFiledLinks(AppState &state, UserInterface &ui, const QStringList &storedFiles,
    QStringList *unread = nullptr);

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
// to the file of its own subject in REMOVED/DEAD LINKS (NEWS.URL's to "DEAD LINKS/NEWS.URL",
// continued in "NEWS 2.URL" and so on when one would grow too long), so that copying that
// file back restores them; a line is taken out of its subject file only once kept there.
// Those files are written through the safe writer, never through a symbolic link and
// never outside the data directory.
LinkChangeResult RetireLinks(AppState &state, UserInterface &ui, const QList<FiledLink> &links);

// The folder of retired links, inside REMOVED.
QString DeadLinksFolder(const AppState &state);

// Where the links retired from a subject file (its stored name, NEWS.URL) are kept.
QString DeadLinksPath(const AppState &state, const QString &storedFile, int number = 1);
