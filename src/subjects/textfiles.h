#pragma once

#include "platform/codec.h"
#include "platform/files.h"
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

// Subject files keep their own encoding (SubjectFileBytes); a new one is UTF-8. HTML
// pages are written in Windows-1252 with references.
constexpr TextEncoding SubjectFileEncoding = TextEncoding::Utf8;
constexpr TextEncoding PageEncoding = TextEncoding::Windows1252;

// What a subject file holds after the text (lines ending in CR LF) is written over its
// old bytes, followed by the CR LF the writer adds. A file keeps its encoding, because
// other programs and sync tools compare bytes: each line of the text that an old line
// reads as keeps that line's bytes, and every other line is written in the file's own
// encoding (SubjectFileEncodingOf). Only when that encoding lacks a character of a new
// line does the whole file turn to UTF-8.
struct SubjectFileBytes {
    QByteArray bytes;
    bool turnedToUtf8 = false;
};
SubjectFileBytes EncodeSubjectFile(QByteArrayView oldBytes, const QString &text);

// The same against the file at path as it is now (none: a new UTF-8 file).
// With Links::Refuse, a link at the path is not read (the write then refuses it).
SubjectFileBytes PlanSubjectFile(
    const QString &path, const QString &text, Files::Links links = Files::Links::Follow);

// Tells the user that the subject file (its name) has turned from the Windows code page
// to UTF-8, and that it now takes `length` bytes.
void ShowTurnedToUtf8(UserInterface &ui, const QString &name, qint64 length);

// Replaces the file with the text followed by CR LF; a subject file (SubjectFileEncoding)
// keeps its encoding as EncodeSubjectFile says. A failure is reported and leaves
// the old file whole; the result says whether the file was written.
// Writing through a link at the path is for what the user does; what the program does on
// its own refuses it (Files::Links).
bool WriteTextFile(UserInterface &ui, const QString &path, const QString &text,
    TextEncoding encoding, Files::Links links = Files::Links::Follow);

// The same without the report: a failure throws VorrelError, for callers that tell the
// user more than the error's number.
void WriteTextFileOrThrow(const QString &path, const QString &text, TextEncoding encoding,
    Files::Links links = Files::Links::Follow);

// The length in bytes of a new subject file WriteTextFile would write for the text.
qint64 TextFileLength(const QString &text);

// The bytes written over a subject file, planned before (PlanSubjectFile).
void WriteSubjectFileBytesOrThrow(
    const QString &path, const QByteArray &bytes, Files::Links links = Files::Links::Follow);
