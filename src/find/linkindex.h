#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Every entry of every subject file in the data directory, read by the same rules as a
// page, kept in memory between searches. Find Links searches it as the user types, and
// the capture dialog asks it whether a URL is filed already.
//
// The texts are held as UTF-8, once as read and once folded for searching (lower case,
// accents dropped), so the index costs about twice the size of the files; less where the
// URLs are in small letters already, as they are held once then.
class LinkIndex {
public:
    struct Hit {
        quint32 file;
        quint32 entry;
    };

    // Brings the index up to date with the data directory: files that are new, or whose
    // size or modification time changed, are read; files that went are dropped. A file
    // that cannot be read is left out without a message.
    void refresh(const QString &dataDirectory);

    // The entries whose URL (as stored, or with its escapes decoded) or text contains
    // every word of the query (words apart by blanks), letter case and accents ignored; in the
    // order of the subject file list, then of the file. An empty query finds nothing.
    std::vector<Hit> find(QStringView query) const;
    // The same while the user types on: hits holds the earlier query's hits and is given
    // this one's. When every word of the earlier query lies within a word of this one,
    // only the earlier hits can match, and only they are looked at; either way the memory
    // of the list is used again. The index must not have been refreshed in between.
    void find(QStringView query, QStringView earlierQuery, std::vector<Hit> &hits) const;

    QString subject(Hit hit) const; // the subject name, as in the list
    QString path(Hit hit) const; // the subject file's path on disk
    QString url(Hit hit) const;
    QString text(Hit hit) const; // the URL when the entry has no text

    // The subject names whose files hold the URL, compared by DuplicateKey; in list order.
    QStringList subjectsHolding(QStringView url) const;

    // The data directory of the last refresh; empty before the first.
    const QString &directory() const { return m_directory; }
    // How many bytes the subject files in the data directory hold: what a new index reads.
    static qint64 subjectFileBytes(const QString &dataDirectory);

    int fileCount() const { return int(m_files.size()); }
    qsizetype entryCount() const;
    // Bytes held for the entries (texts, folded texts, positions).
    qsizetype memoryUsed() const;
    // How many files have been read since the index was made.
    int filesRead() const { return m_filesRead; }

private:
    struct Entry {
        quint32 start; // in the file's text: the URL (unless urlFolded), then the text
        quint32 urlBytes;
        quint32 textBytes;
        quint32 foldedEnd; // in the file's folded text, behind the entry's separator
        uint keyHash; // of the URL's DuplicateKey
        // The URL folds to itself, as most do (small letters, no accents): it is held once,
        // at the start of the entry's folded text.
        bool urlFolded;
    };
    struct File {
        QString name;
        QString path;
        qint64 size = -1;
        qint64 modified = 0;
        QByteArray text;
        QByteArray folded;
        std::vector<Entry> entries;
    };

    void findAll(const std::vector<QByteArray> &words, std::vector<Hit> &hits) const;
    bool holdsAll(Hit hit, const std::vector<QByteArray> &words) const;
    static void readFile(File &file);
    static void readFiles(std::vector<File> &files, const std::vector<size_t> &toRead);

    QString m_directory;
    std::vector<File> m_files;
    int m_filesRead = 0;
};

// The text as searched: lower case, accents and other marks dropped, compatibility forms
// (ligatures, full-width letters) as their plain letters.
QString FoldForSearch(QStringView text);
// The same as UTF-8, appended to out: FoldForSearch(text).toUtf8(), byte for byte.
void AppendFolded(QStringView text, QByteArray &out);

// A URL as compared for "already filed": http and https alike, the host in small letters
// and in its ASCII (IDN) form, a "www." at the start of the host dropped, escapes of
// unreserved characters undone and characters beyond ASCII escaped, a comma as %2C, and
// one trailing "/" dropped. A URL without a host is compared as it is, but for the last
// two.
QString DuplicateKey(QStringView url);
// The same, every URL through the full parse: DuplicateKey takes a shorter way for plain
// http and https URLs, which must come to the same key.
QString DuplicateKeyByParsing(QStringView url);

// "Already filed in NEWS, SPORT", at most three names and then "and N more"; empty when
// there are none.
QString DuplicateHint(const QStringList &subjects);
