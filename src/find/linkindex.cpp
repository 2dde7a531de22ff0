#include "find/linkindex.h"

#include "common/common.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/subjectfile.h"
#include "subjects/subjectoperations.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Appends the UTF-8 of text to out, folded as FoldForSearch folds it with fold.
void AppendUtf8(QStringView text, QByteArray &out, bool fold)
{
    out.append(fold ? FoldForSearch(text).toUtf8() : text.toUtf8());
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

} // namespace

QString DuplicateKey(QStringView url)
{
    const QString trimmed = TrimBlanks(url).toString();
    // Compared as filed: a comma as %2C.
    QString key = UrlForEntry(HostUrlKey(trimmed).value_or(trimmed));
    if (key.endsWith(u'/'))
        key.chop(1);
    return key;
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
    for (const size_t i : toRead)
        readFile(files[i]);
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
