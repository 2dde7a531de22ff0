#include "bookmarks/bookmarkfile.h"

#include "common/common.h"
#include "common/urlscheme.h"
#include "platform/codec.h"
#include "platform/files.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <optional>
#include <vector>

namespace {

// Titles longer than this cannot become an entry anyway; the cap keeps a hostile file
// from growing one string without end.
constexpr qsizetype MaxCollectedText = 64 * 1024;

// ADD_DATE beyond the year 9999 (or in microseconds, as some tools write) is no date.
constexpr qint64 LatestAddDate = 253402300799LL;

QString FromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

bool IsName(const xmlChar *name, const char *expected)
{
    return name && std::strcmp(reinterpret_cast<const char *>(name), expected) == 0;
}

// An entry is one line: a run of white space that holds a line break or a tab becomes
// one blank, as a browser shows it; other control characters become blanks. Runs of
// blanks alone stay as they are.
QString CleanTitle(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const auto isSpace = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
            || c == QLatin1Char('\r') || c == QLatin1Char('\f');
    };
    for (qsizetype i = 0; i < text.size();) {
        if (!isSpace(text.at(i))) {
            const QChar c = text.at(i++);
            out.append(c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar(QLatin1Char(' ')) : c);
            continue;
        }
        qsizetype end = i;
        bool plain = true;
        for (; end < text.size() && isSpace(text.at(end)); ++end) {
            if (text.at(end) != QLatin1Char(' '))
                plain = false;
        }
        if (plain)
            out.append(QStringView(text).mid(i, end - i));
        else
            out.append(QLatin1Char(' '));
        i = end;
    }
    return out;
}

// As a browser takes an address: tabs and line breaks inside are dropped, and control
// characters and blanks around it.
QString CleanUrl(const QString &href)
{
    QString url;
    url.reserve(href.size());
    for (const QChar c : href) {
        if (c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            url.append(c);
    }
    qsizetype start = 0;
    qsizetype end = url.size();
    while (start < end && url.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && url.at(end - 1).unicode() <= 0x20)
        --end;
    return url.mid(start, end - start);
}

// Decided on the address as a browser reads it: libxml2 leaves some references
// (&colon;, &Tab;) as they are, and a page hands them to the browser, which does not.
bool IsUnsafeUrl(const QString &url)
{
    return MayRunScript(url);
}

qint64 ReadAddDate(const QString &value)
{
    bool ok = false;
    const qint64 seconds = value.trimmed().toLongLong(&ok);
    return ok && seconds > 0 && seconds <= LatestAddDate ? seconds : 0;
}

// libxml2 prints some complaints (character set errors) to stderr whatever the parser
// options say; a bookmarks file is outside input and its faults are no news for a log.
void IgnoreXmlError(void *, const char *, ...) { }

} // namespace

qsizetype BookmarkFileContent::linkCount() const
{
    qsizetype n = 0;
    for (const BookmarkFolder &folder : folders)
        n += folder.links.size();
    return n;
}

// libxml2's HTML parser does the tokens, attributes, entities and character sets; this
// follows its start and end events to find folders and links. The events alone decide,
// never the tree libxml2 would build, so its repairs of missing closing tags cannot
// move a link into another folder.
struct BookmarkReader::Parser {
    struct Level {
        int folder; // index into content.folders, -1 while it holds no link yet
        QString name;
        bool outside;
        bool anonymous = false; // a list without a name before it: its parent's folder
    };

    htmlParserCtxtPtr ctxt = nullptr;
    TextEncoding encoding = TextEncoding::Utf8;
    // UTF-8 goes to libxml2 with every bad byte replaced: given one, libxml2 switches the
    // rest of the file to another character set.
    QStringDecoder utf8{ QStringDecoder::Utf8 };
    // Bytes not yet given to libxml2: the parser gets pieces that end after a ">".
    // libxml2 2.9's HTML push parser waits for the end of the input, holding all of
    // it, once a tag has been cut between two pieces.
    QByteArray pending;
    bool started = false;
    // A tag of our own, fed after the last byte: when it arrives as an element, the
    // input ended between tags. A file cannot know its name.
    QByteArray endTag;
    bool endSeen = false;
    bool endClean = false;
    bool sawDoctype = false;
    bool sawListedLink = false;

    std::vector<Level> levels;
    Level loose{ -1, QString(), true }; // for links in no list at all
    QString pendingFolder;
    bool hasPendingFolder = false;
    bool inFolderName = false;
    bool inHeading = false; // the file's <H1>, before any list
    bool inLink = false;
    bool linkCut = false;
    Bookmark link;
    QString text;
    BookmarkFileContent content;

    Parser()
    {
        static const char Letters[] = "abcdefghijklmnopqrstuvwxyz";
        endTag = "vorrelend";
        for (int i = 0; i < 16; ++i)
            endTag.append(Letters[QRandomGenerator::global()->bounded(26)]);
    }

    ~Parser()
    {
        if (ctxt)
            htmlFreeParserCtxt(ctxt);
    }

    bool cutByEnd(const QString &s) const { return s.contains(QLatin1String(endTag)); }

    int folderFor(Level &level)
    {
        if (level.folder < 0) {
            BookmarkFolder folder;
            folder.name = level.name;
            folder.outside = level.outside;
            content.folders.append(folder);
            level.folder = int(content.folders.size() - 1);
        }
        return level.folder;
    }

    void endLink()
    {
        if (!inLink)
            return;
        inLink = false;
        link.title = TrimBlanks(CleanTitle(text)).toString();
        text.clear();
        if (linkCut || cutByEnd(link.url) || cutByEnd(link.title)) {
            content.truncated = true;
            return;
        }
        if (link.url.isEmpty())
            return;
        if (IsUnsafeUrl(link.url)) {
            ++content.unsafeLinks;
            return;
        }
        if (!levels.empty())
            sawListedLink = true;
        Level &level = levels.empty() ? loose : levels.back();
        content.folders[folderFor(level)].links.append(link);
    }

    void endFolderName()
    {
        if (!inFolderName)
            return;
        inFolderName = false;
        pendingFolder = TrimBlanks(CleanTitle(text)).toString();
        hasPendingFolder = true;
        text.clear();
    }

    void startElement(const xmlChar *name, const xmlChar **attributes)
    {
        if (IsName(name, endTag.constData())) {
            endSeen = true;
            endClean = levels.empty() && !inLink && !inFolderName;
            return;
        }
        const bool isLink = IsName(name, "a");
        const bool isFolderName = IsName(name, "h3");
        const bool isList = IsName(name, "dl");
        // A new item ends an open one, whether or not its closing tag was written.
        if (isLink || isFolderName || isList || IsName(name, "dt") || IsName(name, "dd")) {
            endLink();
            endFolderName();
            if (inHeading) {
                inHeading = false;
                text.clear();
            }
        }
        if (isLink) {
            inLink = true;
            linkCut = false;
            hasPendingFolder = false;
            link = Bookmark();
            for (const xmlChar **a = attributes; a && a[0]; a += 2) {
                // The input ended inside this tag: its address and title are unknown.
                if (a[1] && std::strstr(reinterpret_cast<const char *>(a[1]), endTag.constData()))
                    linkCut = true;
                if (IsName(a[0], "href"))
                    link.url = CleanUrl(FromXml(a[1]));
                else if (IsName(a[0], "add_date"))
                    link.addDate = ReadAddDate(FromXml(a[1]));
            }
        } else if (isFolderName) {
            inFolderName = true;
        } else if (IsName(name, "h1") && levels.empty() && !inLink && !inFolderName) {
            inHeading = true;
            text.clear();
        } else if (isList) {
            // The list after a folder's name is that folder; any other list belongs to
            // the one around it. The outermost list is outside any folder.
            if (hasPendingFolder)
                levels.push_back({ -1, pendingFolder, false });
            else if (levels.empty())
                levels.push_back({ -1, QString(), true });
            else {
                levels.push_back(levels.back());
                levels.back().anonymous = true;
            }
            hasPendingFolder = false;
        }
    }

    void endElement(const xmlChar *name)
    {
        if (IsName(name, "a")) {
            endLink();
        } else if (IsName(name, "h3")) {
            endFolderName();
        } else if (IsName(name, "h1") && inHeading) {
            inHeading = false;
            // "Bookmarks" is the format's own heading; a browser that names its root
            // there ("Bookmarks Menu") says what the links in no folder are.
            const QString heading = TrimBlanks(CleanTitle(text)).toString();
            if (heading.compare(QLatin1String("Bookmarks"), Qt::CaseInsensitive) != 0
                && !cutByEnd(heading))
                content.rootName = heading;
            text.clear();
        } else if (IsName(name, "dl")) {
            endLink();
            endFolderName();
            if (!levels.empty()) {
                const Level closed = levels.back();
                levels.pop_back();
                // An anonymous list shares its folder: links after it go there too.
                if (closed.anonymous && !levels.empty())
                    levels.back().folder = closed.folder;
            }
        }
    }

    void characters(const xmlChar *chars, int length)
    {
        if ((inLink || inFolderName || inHeading) && text.size() < MaxCollectedText)
            text.append(QString::fromUtf8(reinterpret_cast<const char *>(chars), length));
    }

    void start()
    {
        started = true;
        static htmlSAXHandler handler = [] {
            htmlSAXHandler h;
            std::memset(&h, 0, sizeof h);
            h.internalSubset
                = [](void *self, const xmlChar *name, const xmlChar *, const xmlChar *) {
                      static_cast<Parser *>(self)->sawDoctype
                          = FromXml(name).compare(
                                QLatin1String("NETSCAPE-Bookmark-file-1"), Qt::CaseInsensitive)
                          == 0;
                  };
            h.startElement = [](void *self, const xmlChar *name, const xmlChar **attributes) {
                static_cast<Parser *>(self)->startElement(name, attributes);
            };
            h.endElement = [](void *self, const xmlChar *name) {
                static_cast<Parser *>(self)->endElement(name);
            };
            h.characters = [](void *self, const xmlChar *chars, int length) {
                static_cast<Parser *>(self)->characters(chars, length);
            };
            h.initialized = 1;
            return h;
        }();
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, IgnoreXmlError);
        // Always UTF-8: the reader converts anything else first. libxml2's own switch to
        // another character set on a bad byte depends on where the pieces end.
        ctxt
            = htmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
        if (!ctxt)
            throw std::bad_alloc();
        htmlCtxtUseOptions(ctxt,
            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
    }

    void parse(QByteArrayView bytes, bool terminate)
    {
        // libxml2 counts in int.
        constexpr qsizetype Piece = 1 << 20;
        do {
            const qsizetype size = std::min(bytes.size(), Piece);
            const bool last = size == bytes.size();
            htmlParseChunk(ctxt, bytes.data(), int(size), terminate && last ? 1 : 0);
            bytes = bytes.sliced(size);
        } while (!bytes.isEmpty());
    }
};

BookmarkReader::BookmarkReader(TextEncoding encoding)
    : d(std::make_unique<Parser>())
{
    d->encoding = encoding;
}

BookmarkReader::~BookmarkReader() = default;

void BookmarkReader::add(QByteArrayView bytes)
{
    if (d->encoding == TextEncoding::Windows1252) {
        QString text(bytes.size(), Qt::Uninitialized);
        text.truncate(
            DecodeTextTo(TextEncoding::Windows1252, bytes, text.data()) - text.constData());
        d->pending.append(text.toUtf8());
    } else {
        const QString text = d->utf8.decode(bytes);
        if (d->utf8.hasError())
            d->content.replacedBytes = true;
        d->pending.append(text.toUtf8());
    }
    if (!d->started)
        d->start();
    // libxml2 gets blocks of at most 64 KB that end after their last ">", whatever the
    // pieces given here: its result for a damaged file (a comment such as "<!-->") can
    // depend on where its input is cut, so the cuts must follow from the bytes alone.
    constexpr qsizetype Block = 64 * 1024;
    qsizetype at = 0;
    while (d->pending.size() - at >= Block) {
        const QByteArrayView block = QByteArrayView(d->pending).sliced(at, Block);
        const qsizetype end = block.lastIndexOf('>') + 1;
        const qsizetype size = end > 0 ? end : Block;
        d->parse(block.first(size), false);
        at += size;
    }
    d->pending.remove(0, at);
}

BookmarkFileContent BookmarkReader::finish()
{
    if (!d->started)
        d->start();
    d->parse(d->pending, false);
    d->pending = QByteArray();
    d->parse(QByteArray('<' + d->endTag + '>'), false);
    d->parse(QByteArrayView(), true);
    d->endLink();
    d->endFolderName();
    BookmarkFileContent content = std::move(d->content);
    content.truncated = content.truncated || !d->endSeen || !d->endClean;
    content.isBookmarkFile = d->sawDoctype || d->sawListedLink;
    return content;
}

namespace {

// The character set a META tag near the start declares, when it is one we can read.
std::optional<TextEncoding> DeclaredEncoding(QByteArrayView start)
{
    static const QRegularExpression Meta(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = Meta.match(QString::fromLatin1(start));
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(1).toLower();
    if (name == u"utf-8" || name == u"utf8")
        return TextEncoding::Utf8;
    // As browsers read them: Latin-1 and ASCII labels mean Windows-1252.
    for (const char *label : { "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
             "latin1", "l1", "us-ascii", "ascii", "iso_8859-1" }) {
        if (name == QLatin1String(label))
            return TextEncoding::Windows1252;
    }
    return std::nullopt;
}

// Counts the valid multi-byte UTF-8 sequences and the bytes that belong to none, over
// pieces cut anywhere.
class Utf8Count {
public:
    void add(QByteArrayView bytes)
    {
        for (const char ch : bytes) {
            const uchar b = uchar(ch);
            if (m_need > 0) {
                if ((b & 0xC0) == 0x80) {
                    if (--m_need == 0)
                        ++valid;
                    continue;
                }
                ++invalid;
                m_need = 0;
            }
            if (b < 0x80)
                continue;
            if (b >= 0xC2 && b <= 0xDF)
                m_need = 1;
            else if (b >= 0xE0 && b <= 0xEF)
                m_need = 2;
            else if (b >= 0xF0 && b <= 0xF4)
                m_need = 3;
            else
                ++invalid;
        }
    }
    qint64 valid = 0;
    qint64 invalid = 0;

private:
    int m_need = 0;
};

// As the file declares; without a declaration, UTF-8 when most of its non-ASCII bytes
// read as UTF-8 (a bad byte is then replaced, not taken as a sign that the whole file is
// something else), else Windows-1252.
TextEncoding ChooseEncoding(QByteArrayView start, const Utf8Count &count)
{
    if (const std::optional<TextEncoding> declared = DeclaredEncoding(start))
        return *declared;
    return count.invalid == 0 || count.valid > count.invalid ? TextEncoding::Utf8
                                                             : TextEncoding::Windows1252;
}

// How far into the file a META tag is looked for, as browsers do.
constexpr qsizetype DeclarationScan = 4096;

} // namespace

BookmarkFileContent ReadBookmarks(QByteArrayView bytes)
{
    Utf8Count count;
    count.add(bytes);
    BookmarkReader reader(
        ChooseEncoding(bytes.first(std::min(bytes.size(), DeclarationScan)), count));
    reader.add(bytes);
    return reader.finish();
}

BookmarkFileContent ReadBookmarkFile(const QString &path)
{
    Files::InputFile file(path);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    // First the character set, then the links.
    QByteArray start;
    Utf8Count count;
    for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;) {
        if (start.size() < DeclarationScan)
            start.append(buffer.constData(), std::min(got, DeclarationScan - start.size()));
        count.add(QByteArrayView(buffer.constData(), got));
    }
    file.rewind();
    BookmarkReader reader(ChooseEncoding(start, count));
    for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;)
        reader.add(QByteArrayView(buffer.constData(), got));
    return reader.finish();
}

QString EscapeHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out.append(u"&amp;");
            break;
        case '<':
            out.append(u"&lt;");
            break;
        case '>':
            out.append(u"&gt;");
            break;
        case '"':
            out.append(u"&quot;");
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

namespace {

void AppendLinks(QString &out, const QList<Bookmark> &links, QStringView indent)
{
    for (const Bookmark &link : links) {
        out.append(indent);
        out.append(u"<DT><A HREF=\"");
        out.append(EscapeHtml(link.url));
        out.append(u'"');
        if (link.addDate > 0) {
            out.append(u" ADD_DATE=\"");
            out.append(QString::number(link.addDate));
            out.append(u'"');
        }
        out.append(u'>');
        out.append(EscapeHtml(link.title));
        out.append(u"</A>\r\n");
    }
}

} // namespace

QByteArray MakeBookmarkFile(const QList<BookmarkFolder> &folders)
{
    QString out;
    out.append(u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
               u"<!-- This is an automatically generated file.\r\n"
               u"     It will be read and overwritten.\r\n"
               u"     DO NOT EDIT! -->\r\n"
               u"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
               u"<TITLE>Bookmarks</TITLE>\r\n"
               u"<H1>Bookmarks</H1>\r\n"
               u"<DL><p>\r\n");
    for (const BookmarkFolder &folder : folders) {
        if (folder.outside)
            AppendLinks(out, folder.links, u"    ");
    }
    for (const BookmarkFolder &folder : folders) {
        if (folder.outside)
            continue;
        out.append(u"    <DT><H3>");
        out.append(EscapeHtml(folder.name));
        out.append(u"</H3>\r\n    <DL><p>\r\n");
        AppendLinks(out, folder.links, u"        ");
        out.append(u"    </DL><p>\r\n");
    }
    out.append(u"</DL><p>\r\n");
    return out.toUtf8();
}
