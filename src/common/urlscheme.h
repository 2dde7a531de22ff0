#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The scheme of an address written in an HTML attribute, as a browser takes it: character
// references decoded (numeric ones, and the named ones that can spell a scheme), tabs and
// line breaks dropped, control characters and blanks around it ignored, in small letters.
// Empty when the address has no scheme (a relative address); nothing when the scheme
// cannot be decided (longer than any scheme there is), which is unsafe.
std::optional<QString> UrlSchemeAsBrowserReads(QStringView href);

// Whether a page may carry the address as a live link: a scheme that opens a program and
// runs no script (http, https, ftp, ftps, sftp, file, mailto, news, nntp, gopher, tel, sms,
// xmpp, matrix, irc, ircs, magnet, gemini), or no scheme at all.
bool IsLinkableUrl(QStringView href);

// Whether a browser could run the address as a script or a page of its own: javascript:,
// vbscript:, data:, or a scheme that cannot be decided.
bool MayRunScript(QStringView href);
