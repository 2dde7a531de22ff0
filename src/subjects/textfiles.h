#pragma once

#include <QString>

class UserInterface;

// Files longer than this are not loaded.
constexpr qint64 MaxTextFileLength = 32000;

struct TextFileContent {
    QString text;          // every line followed by CR LF
    bool complete = false; // false when the file failed to open or was too long
};

// Reads a whole text file, creating it empty when missing. CR LF and a lone CR end a
// line; a lone LF stays inside its line. Failures are shown to the user before it returns.
TextFileContent ReadTextFile(UserInterface &ui, const QString &path);

// Replaces the file with the text followed by CR LF. A failure is reported and leaves
// the old file whole; the result says whether the file was written.
bool WriteTextFile(UserInterface &ui, const QString &path, const QString &text);

// Splits text into lines the way ReadTextFile does, each followed by CR LF.
QString NormaliseLineBreaks(const QString &text);

// The bytes the text takes in a file that WriteTextFile writes (without the CR LF it adds).
qint64 EncodedTextLength(QStringView text);
