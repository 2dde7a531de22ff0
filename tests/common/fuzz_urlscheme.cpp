// libFuzzer target: the scheme reader against a browser's reading of the same address
// (browserurl.h). Whatever the bytes, the reader finds the scheme a browser finds, or
// says it cannot decide; and an address a browser would run as a script is never a live
// link nor a safe bookmark.

#include "browserurl.h"
#include "common/urlscheme.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString href = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString browser = BrowserUrl::Scheme(href);
    const bool script = browser == u"javascript" || browser == u"vbscript" || browser == u"data";
    if (script && (IsLinkableUrl(href) || !MayRunScript(href)))
        std::abort();
    const bool allowed = browser.isEmpty() || browser == u"http" || browser == u"https"
        || browser == u"ftp" || browser == u"file" || browser == u"mailto";
    if (IsLinkableUrl(href) && !allowed)
        std::abort();
    // The reader drops a NUL as a browser drops other control characters before an
    // address, where the page's tokenizer makes it U+FFFD: stricter, never laxer. Apart
    // from that it reads what a browser reads, or cannot decide a scheme of more than 64.
    if (href.contains(QChar(0)))
        return 0;
    const std::optional<QString> read = UrlSchemeAsBrowserReads(href);
    if (read ? *read != browser : browser.size() <= 64)
        std::abort();
    return 0;
}
