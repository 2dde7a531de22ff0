#pragma once

#include "platform/codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

// The bookmarks file every browser imports and exports: a small HTML dialect of nested
// <DL> lists, folders as <DT><H3>name</H3> followed by their own <DL>, links as
// <DT><A HREF="..." ADD_DATE="seconds since 1970">title</A>.

struct Bookmark {
    QString url;
    QString title;
    qint64 addDate = 0; // seconds since 1970; 0 when the file gives none
};

// The links that lie directly in one folder, in file order. A folder inside it is a
// folder of its own.
struct BookmarkFolder {
    QString name;
    bool outside = false; // the links that are in no folder at all
    QList<Bookmark> links;
};

struct BookmarkFileContent {
    QList<BookmarkFolder> folders; // those that hold links, in the order of their first links
    bool isBookmarkFile = false; // the format's doctype, or links inside a <DL>
    bool truncated = false; // the input ended inside a list, a link or a tag
    int unsafeLinks = 0; // javascript: and data: links, left out
    bool replacedBytes = false; // bytes that were not UTF-8 in a UTF-8 file, replaced by U+FFFD
    QString rootName; // what the file's heading calls the links in no folder, if it says
    qsizetype linkCount() const;
};

// Reads a bookmarks file given piece by piece, cut anywhere, so that a large file is
// never held whole. Entities and character references are decoded. The caller says how
// the bytes are encoded (see ReadBookmarkFile).
class BookmarkReader {
public:
    explicit BookmarkReader(TextEncoding encoding = TextEncoding::Utf8);
    ~BookmarkReader();
    BookmarkReader(const BookmarkReader &) = delete;
    BookmarkReader &operator=(const BookmarkReader &) = delete;

    void add(QByteArrayView bytes);
    // Everything read; the reader is spent afterwards.
    BookmarkFileContent finish();

    struct Parser;

private:
    std::unique_ptr<Parser> d;
};

// The bytes of a whole file, in the character set its META tag declares; without one,
// UTF-8 (bad bytes replaced) unless most of its bytes above ASCII are not UTF-8, then
// Windows-1252.
BookmarkFileContent ReadBookmarks(QByteArrayView bytes);

// The same for the file at path, read piece by piece, twice: once for the encoding, once
// for the links. A failure to open or read throws VorrelError.
BookmarkFileContent ReadBookmarkFile(const QString &path);

// "&", "<", ">" and '"' as entity references.
QString EscapeHtml(QStringView text);

// The whole bookmarks file, UTF-8, CR LF line ends: the links outside any folder first,
// then one folder per entry of `folders`.
QByteArray MakeBookmarkFile(const QList<BookmarkFolder> &folders);
