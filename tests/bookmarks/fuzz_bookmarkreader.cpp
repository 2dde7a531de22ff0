// libFuzzer target: any bytes, given whole and cut into pieces, must read without a
// fault, and what comes out must be fit to become subject file entries.

#include "bookmarks/bookmarkfile.h"
#include "browserurl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(const BookmarkFileContent &content)
{
    for (const BookmarkFolder &folder : content.folders) {
        for (const Bookmark &link : folder.links) {
            // Judged as a browser reads the address once a page carries it.
            const QString scheme = BrowserUrl::Scheme(link.url);
            if (link.url.isEmpty() || scheme == u"javascript" || scheme == u"vbscript"
                || scheme == u"data")
                std::abort();
            for (const QChar c : link.url + link.title) {
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
                    std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const BookmarkFileContent whole = ReadBookmarks(bytes);
    Check(whole);
    // The same bytes in pieces of 7, read as ReadBookmarkFile reads them, must give the
    // same links.
    EncodingCheck check;
    check.add(bytes);
    BookmarkReader reader(check.encoding());
    for (qsizetype at = 0; at < bytes.size(); at += 7)
        reader.add(bytes.sliced(at, std::min<qsizetype>(7, bytes.size() - at)));
    const BookmarkFileContent pieces = reader.finish();
    if (pieces.linkCount() != whole.linkCount() || pieces.truncated != whole.truncated)
        std::abort();
    return 0;
}
