#pragma once

#include <QString>
#include <QStringView>

// A page or link sent by the browser extension, checked and cleaned: the URL as the
// browser gave it, and the description to offer (the selection when there is one, else
// the title) on one line. `error` says why the request is refused; the rest is then empty.
struct BrowserRequest {
    QString url;
    QString description;
    QString error;
};

// Longest URL and description taken from the browser, in characters.
constexpr int BrowserUrlLimit = 8192;
constexpr int BrowserDescriptionLimit = 1000;

// Checks one request. `kind` is "page" (the tab itself) or "link" (a link on it). The URL
// must be one a page may link to (http, https, ftp, file or mailto), whole, without
// blanks or control characters; a title or selection becomes one line of plain text.
BrowserRequest CheckBrowserRequest(
    const QString &url, const QString &title, const QString &selection, const QString &kind);

// Text from a page as one line: every run of line breaks, tabs, other blanks and control
// characters becomes one space, direction overrides are dropped, blanks around it are
// removed, and it is cut to `limit` characters.
QString OneLineOfText(QStringView text, int limit);
