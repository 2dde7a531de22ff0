#pragma once

#include "platform/codec.h"
#include "platform/files.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// The one line reader of subject files: every part of the program that reads one (the
// loader of the current file, the capture, the viewer, the page, Find, bookmark export
// and import) takes its lines from here, by these rules:
// - Valid UTF-8 is read as UTF-8, and only the bytes that are not UTF-8 as Windows-1252
//   (DecodeSubjectTextTo). A UTF-8 byte-order mark at the start is not text: it is
//   dropped.
// - In a file that holds a CR, a line ends at CR LF or at a lone CR; a lone LF stays
//   inside its line. A file without any CR was written by a Linux program: there LF
//   ends a line.
// - A last line without a line break is a line like the others.
// A file is read piece by piece, twice (first to learn its line break), so that a large
// file is never held whole.
class TextLineReader {
public:
    // Opens the file. Failures throw: 53 for a missing file, 76 when its folder is
    // missing, 70 when it or its folder may not be read.
    explicit TextLineReader(const QString &path);

    // A file's bytes read before (to compare them with the disk later, say).
    static TextLineReader fromBytes(QByteArrayView bytes);
    // Text already decoded, such as the current file's text in memory: only the line
    // rules apply.
    static TextLineReader fromText(QString text);

    // The next line without its line break; false at the end of the file. The line
    // stays readable until the next call.
    bool readLine(QStringView &line);

private:
    struct InMemory { };
    TextLineReader(InMemory, QString text);
    void fill();

    std::optional<Files::InputFile> m_file;
    QByteArray m_bytes;
    QString m_text; // decoded, not yet handed out from m_at on
    qsizetype m_at = 0;
    QByteArray m_cut; // a UTF-8 sequence the last piece cut off, completed by the next
    QChar m_lineEnd = QLatin1Char('\r');
    bool m_dropBom = false;
    bool m_atEnd = false;
    bool m_afterCr = false; // the last line ended with a CR: an LF next belongs to it
};
