#pragma once

#include <QByteArray>
#include <QString>

// Subject files and pages are single-byte Windows-1252 text. A character that code page
// cannot hold is written as an HTML numeric character reference, so nothing is lost.
QByteArray EncodeText(const QString &text);

// A file that is valid UTF-8 and holds a multi-byte sequence (edited by hand in a Linux
// editor) is read as UTF-8; every other file as Windows-1252.
QString DecodeText(const QByteArray &bytes);
