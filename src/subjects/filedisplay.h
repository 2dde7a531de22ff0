#pragma once

#include <QByteArray>
#include <QString>

struct AppState;
class UserInterface;

// The file work behind the viewer and editor (frmFileDisplay).

// What the viewer shows, and what it compares the disk with before writing back.
struct ViewedFile {
    QString path; // the file as stored on disk (news.url for NEWS.URL)
    QString text; // the file as loaded (normalised), CR LF line breaks
    QByteArray bytes; // the file's bytes when it was read
    bool shown = false; // false: the disk could not be read and the text is from memory
};

// Reads the file as it is on disk now, normalised as loading does. When it cannot be
// read (ReadTextFile has told the user why), the text in memory is shown instead.
ViewedFile ReadViewedFile(const AppState &state, UserInterface &ui, const QString &path);

// Whether writing over the file could lose something the user has not seen: the disk
// no longer holds the bytes the viewer read, or the viewer never saw the disk.
bool DiskChangedSinceViewed(const ViewedFile &viewed);

// What the disk holds now, read by the same rules as the viewer's text, without a word to
// the user: `readable` is false when the file is missing, unreadable or too long.
struct DiskText {
    bool readable = false;
    QString text; // normalised as loading does
    QByteArray bytes;
};
DiskText ReadDiskText(const QString &path);

// The question asked before overwriting such a file: Yes overwrites, No keeps the
// disk's version, Cancel returns to editing.
QString DiskChangedQuestion(const ViewedFile &viewed, const QString &path);

// A text box breaks lines with "\n"; the program's texts with CR LF. A lone LF inside a
// line is shown as U+240A, so that it survives an edit and is written back as LF.
// Converts in place: a caller that moves its text in spares a copy.
QString BoxTextFromFileText(QString fileText);
// Whether a text box given fileText itself holds what it would hold given
// BoxTextFromFileText(fileText): it reads CR LF and a lone CR as one line break each, so
// only a lone LF, which must show as its mark, needs the conversion.
bool BoxReadsFileTextAsIs(QStringView fileText);
// Takes the raw text of a text box (paragraph and line separators, "\n"), keeping every
// other character as it is (a no-break space stays one).
QString FileTextFromBoxText(const QString &boxText);

// Writes the edited text to the viewed file and makes it CurrentFileText. A failure
// throws VorrelError and leaves CurrentFileText and the file as they were.
void WriteEditedText(AppState &state, const ViewedFile &viewed, const QString &fileText);
