#include "find/linkindex.h"

#include "common/common.h"
#include "pages/pagegeneration.h"
#include "subjects/subjectoperations.h"

#include <QFile>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <thread>
#include <tuple>
#include <utility>

namespace {

bool IsMark(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// The folded form of one character of the Basic Multilingual Plane other than ASCII, as
// UTF-8. Nearly all such characters in links are the accented letters of a few blocks, so
// those are worked out once and kept in a table; the others are folded each time.
struct FoldedCharacter {
    char bytes[15];
    quint8 size;
};

void FoldCharacter(char16_t c, QByteArray &out)
{
    constexpr char16_t TableEnd = 0x0250; // Latin-1 and Latin Extended-A and -B
    static const std::vector<FoldedCharacter> table = [] {
        std::vector<FoldedCharacter> folded(TableEnd);
        for (char16_t u = 0x80; u < TableEnd; ++u) {
            const QByteArray bytes = FoldForSearch(QStringView(&u, 1)).toUtf8();
            FoldedCharacter &entry = folded[u];
            entry.size = quint8(std::min<qsizetype>(bytes.size(), sizeof entry.bytes));
            std::memcpy(entry.bytes, bytes.constData(), entry.size);
        }
        return folded;
    }();
    if (c < TableEnd) {
        out.append(table[c].bytes, table[c].size);
        return;
    }
    out.append(FoldForSearch(QStringView(&c, 1)).toUtf8());
}

// Copies the plain ASCII characters at the start of chars to out as bytes, in small letters
// with fold, and says how many there were. Eight at a time: nearly all of a URL and most
// texts are ASCII, and a new index converts every entry twice.
qsizetype CopyAscii(const char16_t *chars, qsizetype n, char *out, bool fold)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF)
            break;
        __m128i bytes = _mm_packus_epi16(units, units);
        if (fold) {
            const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
            bytes = _mm_add_epi8(bytes, _mm_and_si128(capital, _mm_set1_epi8('a' - 'A')));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), bytes);
    }
#endif
    for (; i < n && chars[i] < 0x80; ++i) {
        char c = char(chars[i]);
        if (fold && c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
        out[i] = c;
    }
    return i;
}

// Appends the UTF-8 of text to out; with fold, the text as FoldForSearch gives it, one
// character at a time, plain ASCII the short way.
void AppendUtf8(QStringView text, QByteArray &out, bool fold)
{
    const qsizetype n = text.size();
    const char16_t *const chars = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype at = out.size();
        out.resize(at + (n - i));
        const qsizetype ascii = CopyAscii(chars + i, n - i, out.data() + at, fold);
        out.truncate(at + ascii);
        i += ascii;
        for (; i < n && chars[i] >= 0x80; ++i) {
            const char16_t c = chars[i];
            const bool pair
                = QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(chars[i + 1]);
            if (pair) {
                const QStringView both = text.sliced(i, 2);
                out.append(fold ? FoldForSearch(both).toUtf8() : both.toUtf8());
                ++i;
            } else if (fold) {
                FoldCharacter(c, out);
            } else if (c < 0x800) {
                out.append(char(0xC0 | (c >> 6))).append(char(0x80 | (c & 0x3F)));
            } else {
                // A lone half of a pair becomes U+FFFD, as the UTF-8 codec writes it.
                const char16_t u = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
                out.append(char(0xE0 | (u >> 12)))
                    .append(char(0x80 | ((u >> 6) & 0x3F)))
                    .append(char(0x80 | (u & 0x3F)));
            }
        }
    }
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

// Where needle first occurs in the haystack, or null. A keystroke looks into every entry
// the earlier keystroke found, often a hundred thousand texts of a line each, so what a
// call costs to start counts as much as its speed over long texts; a library search that
// goes byte by byte for short needles took 35 ms for one keystroke. Sixteen places are
// tried at a time against the needle's first and last byte, and only where both match
// are the bytes between compared.
const char *FindBytes(const char *haystack, size_t length, const QByteArray &needle)
{
    const size_t n = size_t(needle.size());
    const char *const word = needle.constData();
    if (n == 0)
        return haystack;
    if (n == 1)
        return static_cast<const char *>(std::memchr(haystack, word[0], length));
    if (length < n)
        return nullptr;
    size_t at = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(word[0]);
    const __m128i last = _mm_set1_epi8(word[n - 1]);
    for (; at + n - 1 + 16 <= length; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + at));
        const __m128i ends
            = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + at + n - 1));
        unsigned both = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        for (; both != 0; both &= both - 1) {
            const size_t place = at + size_t(__builtin_ctz(both));
            if (std::memcmp(haystack + place + 1, word + 1, n - 2) == 0)
                return haystack + place;
        }
    }
#endif
    for (; at + n <= length; ++at) {
        if (haystack[at] == word[0] && haystack[at + n - 1] == word[n - 1]
            && std::memcmp(haystack + at + 1, word + 1, n - 2) == 0)
            return haystack + at;
    }
    return nullptr;
}

bool IsSchemeCharacter(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (first)
        return letter;
    return letter || (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

} // namespace

QString FoldForSearch(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!IsMark(c))
            kept.append(c);
    }
    return kept.toCaseFolded();
}

namespace {

// DuplicateKey into a buffer that is used again, so reading many URLs makes no strings.
void MakeDuplicateKey(QStringView url, QString &key)
{
    key.truncate(0); // keeps the memory, where clear() would give it back
    url = TrimBlanks(url);
    const qsizetype separator = url.indexOf(u"://");
    bool hasScheme = separator > 0;
    for (qsizetype i = 0; hasScheme && i < separator; ++i)
        hasScheme = IsSchemeCharacter(url[i], i == 0);
    if (!hasScheme) {
        key.append(url);
    } else {
        const auto appendLower = [&key](QStringView part) {
            for (const QChar c : part) {
                const char16_t u = c.unicode();
                // Plain ASCII, nearly every scheme and host, without the Unicode tables.
                if (u < 0x80)
                    key.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u));
                else
                    key.append(c.toLower());
            }
        };
        appendLower(url.first(separator));
        key.append(u"://");
        const QStringView rest = url.sliced(separator + 3);
        qsizetype authorityEnd = 0;
        while (authorityEnd < rest.size() && rest[authorityEnd] != u'/'
            && rest[authorityEnd] != u'?' && rest[authorityEnd] != u'#')
            ++authorityEnd;
        const QStringView authority = rest.first(authorityEnd);
        // The user name and password before an "@" keep their letter case.
        const qsizetype at = authority.lastIndexOf(u'@');
        key.append(authority.first(at + 1));
        QStringView host = authority.sliced(at + 1);
        if (host.startsWith(u"www.", Qt::CaseInsensitive))
            host = host.sliced(4);
        appendLower(host);
        key.append(rest.sliced(authorityEnd));
    }
    if (key.endsWith(u'/'))
        key.chop(1);
}

} // namespace

QString DuplicateKey(QStringView url)
{
    QString key;
    MakeDuplicateKey(url, key);
    return key;
}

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

void LinkIndex::readFile(File &file, QByteArray &text, QByteArray &folded)
{
    // The texts are built in buffers kept from file to file and then copied once at their
    // final size: growing each file's own buffers would copy them again and again.
    // truncate(0) keeps the buffers' memory; clear() would give it back each time.
    text.truncate(0);
    folded.truncate(0);
    file.entries.clear();
    QString key;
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
            if (!textIsUrl) {
                AppendUtf8(part, folded, true);
                folded.append('\n');
            }
            entry.foldedEnd = quint32(folded.size());
            MakeDuplicateKey(url, key);
            entry.keyHash = uint(qHash(key));
            file.entries.push_back(entry);
        });
    } catch (...) {
        // An unreadable file is simply not found; the program's other windows tell the
        // user about it when it is opened there. Its entries until the failure stay, and
        // it is tried again at the next refresh.
        file.size = -1;
    }
    try {
        file.text = QByteArray(text.constData(), text.size());
        file.folded = QByteArray(folded.constData(), folded.size());
        file.entries.shrink_to_fit();
    } catch (...) {
        // Out of memory: left out until the next refresh, rather than end the program
        // from a reading thread.
        file.entries.clear();
        file.text.clear();
        file.folded.clear();
        file.size = -1;
    }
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

// The size and modification time of a file, as stat(2) gives them; -1 and 0 when it
// cannot. stat(2) itself: a thousand files are looked at for every search window opened.
std::pair<qint64, qint64> SizeAndTime(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return { -1, 0 };
    return { qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

} // namespace

qint64 LinkIndex::subjectFileBytes(const QString &dataDirectory)
{
    qint64 bytes = 0;
    for (const QString &name : SubjectFileNames(dataDirectory))
        bytes += std::max<qint64>(0, SizeAndTime(dataDirectory + name).first);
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
        std::tie(file.size, file.modified) = SizeAndTime(file.path);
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

void LinkIndex::readFiles(std::vector<File> &files, const std::vector<size_t> &toRead)
{
    // The files are independent of each other, so every core reads its share: a new
    // index of a thousand files is then ready about as many times sooner.
    std::atomic<size_t> next{ 0 };
    const auto work = [&] {
        QByteArray text, folded;
        for (size_t i = next++; i < toRead.size(); i = next++)
            readFile(files[toRead[i]], text, folded);
    };
    constexpr size_t FilesPerThread = 16; // fewer are not worth a thread
    const size_t threads = std::min<size_t>(
        size_t(std::max(1, QThread::idealThreadCount())), toRead.size() / FilesPerThread);
    std::vector<std::thread> helpers;
    try {
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // No thread to spare: this one reads what is left.
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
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
