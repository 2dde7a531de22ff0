#pragma once

#include <QString>

class UserInterface;

// Files longer than this are not loaded.
constexpr qint64 MaxTextFileLength = 32000;

struct TextFileContent {
    QString text;          // every line followed by CR LF
    bool complete = false; // false when the file failed to open or was too long
};

// Reads a whole text file, creating it empty when missing; its lines as TextLineReader
// reads them. Failures are shown to the user before it returns.
TextFileContent ReadTextFile(UserInterface &ui, const QString &path);

// Replaces the file with the text followed by CR LF. A failure is reported and leaves
// the old file whole; the result says whether the file was written.
bool WriteTextFile(UserInterface &ui, const QString &path, const QString &text);

// The length in bytes of the file WriteTextFile would write for the text.
qint64 TextFileLength(const QString &text);

// Splits text into lines the way ReadTextFile does, each followed by CR LF.
QString NormaliseLineBreaks(const QString &text);
