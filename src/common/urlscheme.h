#pragma once

#include <QString>
#include <QStringView>

// The scheme of an address written in an HTML attribute, as a browser takes it: character
// references decoded (numeric ones, and the named ones that can spell a scheme), tabs and
// line breaks dropped, control characters and blanks around it ignored, in small letters.
// Empty when the address has no scheme (a relative address).
QString UrlSchemeAsBrowserReads(QStringView href);

// Whether a page may carry the address as a live link: http, https, ftp, file, mailto,
// or no scheme at all.
bool IsLinkableUrl(QStringView href);
