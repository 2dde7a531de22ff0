#include "find/linkindex.h"

#include "common/common.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/subjectfile.h"
#include "subjects/subjectoperations.h"

#include <QHash>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Appends the UTF-8 of text to out, folded as FoldForSearch folds it with fold.
void AppendUtf8(QStringView text, QByteArray &out, bool fold)
{
    if (fold)
        AppendFolded(text, out);
    else
        out.append(text.toUtf8());
}

// The query's folded words, the longest first: it finds the fewest candidates.
std::vector<QByteArray> QueryWords(QStringView query)
{
    QByteArray folded;
    AppendUtf8(query, folded, true);
    std::vector<QByteArray> words;
    for (const QByteArray &word : folded.split(' ')) {
        for (const QByteArray &part : word.simplified().split(' ')) {
            if (!part.isEmpty())
                words.push_back(part);
        }
    }
    std::stable_sort(words.begin(), words.end(),
        [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    return words;
}

// Where needle first occurs in the haystack, or null.
const char *FindBytes(const char *haystack, size_t length, const QByteArray &needle)
{
    const std::string_view within(haystack, length);
    const size_t at = within.find(std::string_view(needle.constData(), size_t(needle.size())));
    return at == std::string_view::npos ? nullptr : haystack + at;
}

} // namespace

QString FoldForSearch(QStringView text)
{
    QString folded = text.toString().normalized(QString::NormalizationForm_KD);
    folded.removeIf([](QChar c) { return c.isMark(); });
    return folded.toCaseFolded();
}

// Most text is ASCII, and normalising it is most of the cost of building the index. An
// ASCII character decomposes to itself, has combining class 0 (so no reordering of marks
// crosses it), is no mark, and folds to its small letter on its own; so folding a text
// piece by piece, cut before and after every ASCII character, gives exactly what folding
// it whole gives. The ASCII characters are done here, the runs between them by
// FoldForSearch.
void AppendFolded(QStringView text, QByteArray &out)
{
    const char16_t *const data = text.utf16();
    const qsizetype size = text.size();
    // Room for one byte a character, what ASCII takes; grown for the other runs.
    const qsizetype start = out.size();
    qsizetype written = start;
    out.resize(written + size);
    qsizetype at = 0;
    while (at < size) {
        char *to = out.data() + written;
        while (at < size && data[at] < 0x80) {
            const char16_t c = data[at++];
            *to++ = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
        }
        written = to - out.constData();
        if (at == size)
            break;
        qsizetype other = at;
        bool surrogate = false;
        while (other < size && data[other] >= 0x80)
            surrogate = QChar::isSurrogate(data[other++]) || surrogate;
        if (surrogate) {
            // UTF-8 writes a lone surrogate one way at the end of a text and another way
            // within it: such a text, rare, is taken whole.
            out.resize(start);
            out.append(FoldForSearch(text).toUtf8());
            return;
        }
        const QByteArray folded = FoldForSearch(text.sliced(at, other - at)).toUtf8();
        out.resize(written + folded.size() + (size - other));
        std::memcpy(out.data() + written, folded.constData(), size_t(folded.size()));
        written += folded.size();
        at = other;
    }
    out.resize(written);
}

namespace {

// The key of a URL that names a host (scheme://host...), or nothing when QUrl finds none.
// QUrl gives every part in one form: the scheme and host in small letters, the host in
// its ASCII (IDN) form, unreserved characters unescaped, other characters beyond ASCII
// escaped as UTF-8, escapes in capitals.
std::optional<QString> HostUrlKey(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    const QString scheme = parsed.scheme();
    // The same page, fetched with or without TLS.
    QString key = scheme == u"https" ? QStringLiteral("http") : scheme;
    key += u"://";
    const QString userInfo = parsed.userInfo(QUrl::FullyEncoded);
    if (!userInfo.isEmpty())
        key += userInfo + QLatin1Char('@');
    QString host = parsed.host(QUrl::FullyEncoded);
    if (host.startsWith(u"www."))
        host.remove(0, 4);
    key += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (parsed.port() >= 0)
        key += QLatin1Char(':') + QString::number(parsed.port());
    key += parsed.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority);
    return key;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The key of the plainest and by far the most common URL, without parsing it:
// http or https, a host of ASCII letters, digits and hyphens, and a path, query and
// fragment of characters that the parse keeps as they are. Nothing for any other URL,
// which then takes the full parse; within these bounds the result is the parse's, to
// the byte. Kept out: escapes (the parse writes them in capitals or undoes them), a
// user name and a port, hosts that could be IP addresses (the parse writes them in one
// form) and any label with "--" (an IDN label, which the parse checks).
std::optional<QString> PlainHttpKey(QStringView url)
{
    const char16_t *const data = url.utf16();
    const qsizetype size = url.size();
    qsizetype at = 0;
    const auto take = [&](char c) {
        if (at < size && (data[at] | 0x20) == c) {
            ++at;
            return true;
        }
        return false;
    };
    if (!take('h') || !take('t') || !take('t') || !take('p'))
        return std::nullopt;
    take('s');
    if (size - at < 3 || data[at] != u':' || data[at + 1] != u'/' || data[at + 2] != u'/')
        return std::nullopt;
    at += 3;

    const qsizetype hostStart = at;
    qsizetype labelStart = at;
    while (at < size && data[at] != u'/' && data[at] != u'?' && data[at] != u'#') {
        const char16_t c = data[at];
        if (c == u'.') {
            if (at == labelStart || data[at - 1] == u'-' || at - labelStart > 63)
                return std::nullopt;
            labelStart = at + 1;
        } else if (c == u'-') {
            if (at == labelStart || data[at - 1] == u'-')
                return std::nullopt;
        } else if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) {
            return std::nullopt;
        }
        ++at;
    }
    const qsizetype hostEnd = at;
    if (hostEnd == labelStart || data[hostEnd - 1] == u'-' || hostEnd - labelStart > 63
        || hostEnd - hostStart > 253 || !IsAsciiLetter(data[labelStart]))
        return std::nullopt;

    bool fragment = false;
    for (qsizetype i = hostEnd; i < size; ++i) {
        const char16_t c = data[i];
        if (IsAsciiLetter(c) || IsAsciiDigit(c))
            continue;
        switch (c) {
        case u'-':
        case u'.':
        case u'_':
        case u'~':
        case u'/':
        case u'?':
        case u':':
        case u'@':
        case u'!':
        case u'$':
        case u'&':
        case u'(':
        case u')':
        case u'*':
        case u'+':
        case u',':
        case u';':
        case u'=':
            continue;
        case u'#':
            if (fragment)
                return std::nullopt; // a second one is escaped
            fragment = true;
            continue;
        default:
            return std::nullopt;
        }
    }

    qsizetype host = hostStart;
    if (hostEnd - hostStart > 4 && (data[host] | 0x20) == u'w' && (data[host + 1] | 0x20) == u'w'
        && (data[host + 2] | 0x20) == u'w' && data[host + 3] == u'.')
        host += 4;
    const qsizetype commas = url.sliced(hostEnd).count(u',');
    QString key(7 + (hostEnd - host) + (size - hostEnd) + 2 * commas, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(key.data());
    for (const char c : { 'h', 't', 't', 'p', ':', '/', '/' })
        *to++ = char16_t(c);
    for (qsizetype i = host; i < hostEnd; ++i) {
        const char16_t c = data[i];
        *to++ = c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
    }
    for (qsizetype i = hostEnd; i < size; ++i) {
        if (data[i] == u',') {
            *to++ = u'%';
            *to++ = u'2';
            *to++ = u'C';
        } else {
            *to++ = data[i];
        }
    }
    return key;
}

} // namespace

QString DuplicateKeyByParsing(QStringView url)
{
    const QString trimmed = TrimBlanks(url).toString();
    // Compared as filed: a comma as %2C.
    QString key = UrlForEntry(HostUrlKey(trimmed).value_or(trimmed));
    if (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

QString DuplicateKey(QStringView url)
{
    std::optional<QString> key = PlainHttpKey(TrimBlanks(url));
    if (!key)
        return DuplicateKeyByParsing(url);
    if (key->endsWith(u'/'))
        key->chop(1);
    return *std::move(key);
}

namespace {

// The URL as a person reads it, escapes decoded; empty when it holds none.
QString DecodedUrl(QStringView url)
{
    if (!url.contains(QLatin1Char('%')))
        return QString();
    const QString decoded = QUrl::fromPercentEncoding(url.toUtf8());
    return decoded == url ? QString() : decoded;
}

} // namespace

QString DuplicateHint(const QStringList &subjects)
{
    if (subjects.isEmpty())
        return QString();
    constexpr qsizetype Shown = 3;
    QString hint = QStringLiteral("Already filed in ") + subjects.mid(0, Shown).join(u", ");
    if (subjects.size() > Shown)
        hint += QStringLiteral(" and %1 more").arg(subjects.size() - Shown);
    return hint;
}

void LinkIndex::readFile(File &file)
{
    QByteArray &text = file.text;
    QByteArray &folded = file.folded;
    text.clear();
    folded.clear();
    file.entries.clear();
    try {
        ForEachSubjectEntry(file.path, [&](QStringView url, QStringView part) {
            Entry entry;
            entry.start = quint32(text.size());
            AppendUtf8(url, text, false);
            entry.urlBytes = quint32(text.size()) - entry.start;
            const qsizetype foldedStart = folded.size();
            AppendUtf8(url, folded, true);
            entry.urlFolded = folded.size() - foldedStart == qsizetype(entry.urlBytes)
                && std::memcmp(folded.constData() + foldedStart, text.constData() + entry.start,
                       entry.urlBytes)
                    == 0;
            if (entry.urlFolded)
                text.truncate(entry.start);
            // A missing text is the URL itself: held once.
            const bool textIsUrl = part.data() == url.data() && part.size() == url.size();
            if (!textIsUrl)
                AppendUtf8(part, text, false);
            entry.textBytes = quint32(text.size()) - entry.start;
            if (!entry.urlFolded)
                entry.textBytes -= entry.urlBytes;
            // A line feed between the parts and after the entry: no searched word holds
            // one, so no match runs from one part or entry into the next.
            folded.append('\n');
            // The URL as a person reads it is searched too: "café" finds "caf%C3%A9".
            const QString decoded = DecodedUrl(url);
            if (!decoded.isEmpty()) {
                AppendUtf8(decoded, folded, true);
                folded.append('\n');
            }
            if (!textIsUrl) {
                AppendUtf8(part, folded, true);
                folded.append('\n');
            }
            entry.foldedEnd = quint32(folded.size());
            entry.keyHash = uint(qHash(DuplicateKey(url)));
            file.entries.push_back(entry);
        });
    } catch (const VorrelError &) {
        // An unreadable file is simply not found; the program's other windows tell the
        // user about it when it is opened there. Its entries until the failure stay, and
        // it is tried again at the next refresh.
        file.size = -1;
    } catch (const std::bad_alloc &) {
        // Left out until the next refresh, rather than end the program from the reading
        // thread.
        file.entries.clear();
        text.clear();
        folded.clear();
        file.size = -1;
    }
    text.squeeze();
    folded.squeeze();
    file.entries.shrink_to_fit();
}

namespace {

// The subject files' names in the order of the subject file list.
QStringList SubjectFileNames(const QString &dataDirectory)
{
    try {
        if (!dataDirectory.isEmpty())
            return ListSubjectFiles(dataDirectory);
    } catch (...) {
        // A missing or unreadable data directory holds no links.
    }
    return QStringList();
}

} // namespace

qint64 LinkIndex::subjectFileBytes(const QString &dataDirectory)
{
    qint64 bytes = 0;
    for (const QString &name : SubjectFileNames(dataDirectory))
        bytes += std::max<qint64>(0, Files::StampOf(dataDirectory + name).size);
    return bytes;
}

void LinkIndex::readFiles(std::vector<File> &files, const std::vector<size_t> &toRead)
{
    // Files are read side by side, one at a time each, on as many processors as there
    // are (a few at most): a new index of thousands of files is read that much sooner.
    std::atomic<size_t> next{ 0 };
    const auto readOn = [&] {
        for (size_t n; (n = next.fetch_add(1)) < toRead.size();) {
            File &file = files[toRead[n]];
            try {
                readFile(file);
            } catch (...) {
                // Left out until the next refresh; nothing may leave a helper thread.
                file.size = -1;
            }
        }
    };
    std::vector<std::thread> helpers;
    const int processors = std::min(QThread::idealThreadCount(), 4);
    if (toRead.size() >= 16) {
        for (int i = 1; i < processors; ++i) {
            try {
                helpers.emplace_back(readOn);
            } catch (const std::system_error &) {
                break; // no thread to be had: fewer read side by side
            }
        }
    }
    readOn();
    for (std::thread &helper : helpers)
        helper.join();
}

void LinkIndex::refresh(const QString &dataDirectory)
{
    if (dataDirectory != m_directory) {
        m_files.clear();
        m_directory = dataDirectory;
    }
    const QStringList names = SubjectFileNames(dataDirectory);
    QHash<QString, size_t> known;
    for (size_t i = 0; i < m_files.size(); ++i)
        known.insert(m_files[i].path, i);
    std::vector<File> files;
    files.reserve(size_t(names.size()));
    std::vector<size_t> toRead;
    for (const QString &name : names) {
        File file;
        file.path = dataDirectory + name;
        const Files::FileStamp stamp = Files::StampOf(file.path);
        file.size = stamp.size;
        file.modified = stamp.modified;
        const auto old = known.constFind(file.path);
        if (old != known.cend() && m_files[*old].size == file.size
            && m_files[*old].modified == file.modified) {
            file = std::move(m_files[*old]);
        } else {
            file.name = name.chopped(4);
            toRead.push_back(files.size());
        }
        files.push_back(std::move(file));
    }
    readFiles(files, toRead);
    m_filesRead += int(toRead.size());
    m_files = std::move(files);
}

std::vector<LinkIndex::Hit> LinkIndex::find(QStringView query) const
{
    std::vector<Hit> hits;
    findAll(QueryWords(query), hits);
    return hits;
}

void LinkIndex::findAll(const std::vector<QByteArray> &words, std::vector<Hit> &hits) const
{
    hits.clear();
    if (words.empty())
        return;
    for (size_t f = 0; f < m_files.size(); ++f) {
        const File &file = m_files[f];
        const char *const folded = file.folded.constData();
        const size_t length = size_t(file.folded.size());
        const size_t entries = file.entries.size();
        size_t entry = 0;
        size_t from = 0;
        while (from < length) {
            const char *found = FindBytes(folded + from, length - from, words.front());
            if (!found)
                break;
            // The hits come in order: the entry that holds one is at or after the last.
            const size_t at = size_t(found - folded);
            while (entry < entries && file.entries[entry].foldedEnd <= at)
                ++entry;
            if (entry == entries)
                break;
            const size_t start = entry == 0 ? 0 : file.entries[entry - 1].foldedEnd;
            const size_t end = file.entries[entry].foldedEnd;
            bool all = true;
            for (size_t w = 1; all && w < words.size(); ++w)
                all = FindBytes(folded + start, end - start, words[w]) != nullptr;
            if (all)
                hits.push_back({ quint32(f), quint32(entry) });
            from = end;
            ++entry;
        }
    }
}

bool LinkIndex::holdsAll(Hit hit, const std::vector<QByteArray> &words) const
{
    const File &file = m_files[hit.file];
    const size_t start = hit.entry == 0 ? 0 : file.entries[hit.entry - 1].foldedEnd;
    const size_t end = file.entries[hit.entry].foldedEnd;
    for (const QByteArray &word : words) {
        if (!FindBytes(file.folded.constData() + start, end - start, word))
            return false;
    }
    return true;
}

void LinkIndex::find(QStringView query, QStringView earlierQuery, std::vector<Hit> &hits) const
{
    const std::vector<QByteArray> words = QueryWords(query);
    const std::vector<QByteArray> earlier = QueryWords(earlierQuery);
    bool narrower = !earlier.empty();
    for (const QByteArray &old : earlier) {
        narrower = narrower
            && std::any_of(words.cbegin(), words.cend(),
                [&old](const QByteArray &word) { return word.contains(old); });
    }
    if (!narrower) {
        findAll(words, hits);
        return;
    }
    hits.erase(
        std::remove_if(hits.begin(), hits.end(), [&](Hit hit) { return !holdsAll(hit, words); }),
        hits.end());
}

QString LinkIndex::subject(Hit hit) const
{
    return m_files[hit.file].name;
}

QString LinkIndex::path(Hit hit) const
{
    return m_files[hit.file].path;
}

QString LinkIndex::url(Hit hit) const
{
    const File &file = m_files[hit.file];
    const Entry &entry = file.entries[hit.entry];
    if (entry.urlFolded) {
        const size_t start = hit.entry == 0 ? 0 : file.entries[hit.entry - 1].foldedEnd;
        return QString::fromUtf8(file.folded.constData() + start, entry.urlBytes);
    }
    return QString::fromUtf8(file.text.constData() + entry.start, entry.urlBytes);
}

QString LinkIndex::text(Hit hit) const
{
    const File &file = m_files[hit.file];
    const Entry &entry = file.entries[hit.entry];
    if (entry.textBytes == 0)
        return url(hit);
    const quint32 start = entry.urlFolded ? entry.start : entry.start + entry.urlBytes;
    return QString::fromUtf8(file.text.constData() + start, entry.textBytes);
}

QStringList LinkIndex::subjectsHolding(QStringView url) const
{
    QStringList subjects;
    const QString key = DuplicateKey(url);
    if (key.isEmpty())
        return subjects;
    const uint hash = uint(qHash(key));
    for (size_t f = 0; f < m_files.size(); ++f) {
        const File &file = m_files[f];
        for (size_t e = 0; e < file.entries.size(); ++e) {
            if (file.entries[e].keyHash == hash
                && DuplicateKey(this->url({ quint32(f), quint32(e) })) == key) {
                subjects.append(file.name);
                break;
            }
        }
    }
    return subjects;
}

qsizetype LinkIndex::entryCount() const
{
    qsizetype count = 0;
    for (const File &file : m_files)
        count += qsizetype(file.entries.size());
    return count;
}

qsizetype LinkIndex::memoryUsed() const
{
    qsizetype bytes = qsizetype(m_files.capacity() * sizeof(File));
    for (const File &file : m_files) {
        bytes += file.text.capacity() + file.folded.capacity()
            + qsizetype(file.entries.capacity() * sizeof(Entry))
            + (file.name.capacity() + file.path.capacity()) * qsizetype(sizeof(QChar));
    }
    return bytes;
}
