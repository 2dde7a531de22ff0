#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Reading a web page's title for the capture dialog's suggestion. The page is outside
// input: what comes out is one line of plain text and nothing else.

// The most characters a suggested title keeps.
constexpr int MaxTitleLength = 160;

// An http or https address with a host, from the text of the URL box; invalid otherwise.
QUrl WebAddress(const QString &text);

// A request sent on the user's behalf: redirects left to the caller, so that each hop is
// checked; the time-out given; no cookie sent or kept, nothing cached.
QNetworkRequest QuietRequest(const QUrl &url, int timeoutMs);

// Lets go of a reply, finished or not: nothing more of it reaches `receiver`, and it is
// deleted, which ends its request. Never aborted: an error of its own may already be on its
// way from the network thread, and Qt warns on stderr when a reply ends twice.
void DropReply(QNetworkReply *reply, const QObject *receiver);

// Whether a Content-Type header value names an HTML page.
bool IsHtmlContentType(QByteArrayView contentType);

// The charset parameter of a Content-Type header value, lower case; empty when none.
QByteArray CharsetFromContentType(QByteArrayView contentType);

// The page's text: the charset of a byte order mark, else the header's, else one a <meta>
// near the top declares; without any, UTF-8 when the bytes are valid UTF-8, else
// Windows-1252. A charset the system does not know counts as none.
QString DecodePage(QByteArrayView page, QByteArrayView headerCharset);

// The text of the page's <title>, else of its og:title, cleaned (CleanTitle); empty when
// it has neither.
QString PageTitle(QByteArrayView page, QByteArrayView contentType);

// Outside text made fit for the description box: control characters, line breaks and
// characters that mean nothing dropped, runs of blanks made one, blanks around it
// removed, and cut after a word at MaxTitleLength characters.
QString CleanTitle(const QString &raw);
