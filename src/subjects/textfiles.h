#pragma once

#include "platform/codec.h"
#include "subjects/subjectfile.h"

#include <QString>

class UserInterface;

struct TextFileContent {
    QString text; // every line followed by CR LF
    bool complete = false; // false when the file failed to open or was too long
};

// Reads a whole text file, creating it empty when missing; its lines as TextLineReader
// reads them. A file that does not fit the load limit is refused with a message. Failures
// are shown to the user before it returns.
TextFileContent ReadTextFile(UserInterface &ui, const QString &path);

// The same for a file that is only shown: it is not opened for writing, so a file we may
// not write reads like any other.
TextFileContent ReadTextFileToShow(UserInterface &ui, const QString &path);

// Subject files are written in UTF-8, HTML pages in Windows-1252 with references.
constexpr TextEncoding SubjectFileEncoding = TextEncoding::Utf8;
constexpr TextEncoding PageEncoding = TextEncoding::Windows1252;

// Replaces the file with the text followed by CR LF. A failure is reported and leaves
// the old file whole; the result says whether the file was written.
bool WriteTextFile(
    UserInterface &ui, const QString &path, const QString &text, TextEncoding encoding);

// The same without the report: a failure throws VorrelError, for callers that tell the
// user more than the error's number.
void WriteTextFileOrThrow(const QString &path, const QString &text, TextEncoding encoding);

// The length in bytes of the subject file WriteTextFile would write for the text.
qint64 TextFileLength(const QString &text);
