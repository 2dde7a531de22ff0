#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

struct AppState;
class UserInterface;

// The file work behind the viewer and editor (frmFileDisplay).

// What the viewer shows, and what it compares the disk with before writing back.
struct ViewedFile {
    QString path; // the file as stored on disk (news.url for NEWS.URL)
    QString text; // what the viewer shows, CR LF line breaks: the base of a merge
    QByteArray bytes; // the file's bytes when it was read
    bool shown = false; // false: the disk could not be read and the text is from memory
    // The disk read as `text` when the viewer opened: false when the text in memory had
    // fallen behind the disk, whose changes are then merged in on writing back.
    bool diskAsShown = false;
};

// What the viewer shows: the text as last loaded (CurrentFileText, as the user left it,
// blanks and all), or with `fromDisk` the file as it is on disk now, normalised as loading
// does. The disk is read in either case, to compare it with later; when it cannot be read
// (ReadTextFile has told the user why), the text in memory is shown.
ViewedFile ReadViewedFile(
    const AppState &state, UserInterface &ui, const QString &path, bool fromDisk = false);

// Whether writing over the file could lose something the user has not seen: the disk
// no longer holds the bytes the viewer read, it never read as the text shown, or the
// viewer never saw the disk.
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

// A text box breaks lines with "\n"; the program's texts with CR LF. A few characters a
// text box cannot hold as themselves (it makes a line break of a lone LF or CR, U+2029,
// U+FDD0 and U+FDD1, and shows U+2028 as one) are shown by a stand-in (U+240A, U+240D,
// U+2424, U+00B6, U+FFFD), and `marks`, when given, records where each stand-in is and
// what it stands for: the same symbol typed or read from a file is itself, so the box
// must keep the record with the text (see textboxmarks.h).
// Converts in place: a caller that moves its text in spares a copy.
struct BoxMark {
    qsizetype at; // in the box's text
    QChar original;
};
QString BoxTextFromFileText(QString fileText, std::vector<BoxMark> *marks = nullptr);
// The stand-in that shows `original` in a text box.
QChar BoxStandIn(QChar original);
// Whether a text box given fileText itself holds what it would hold given
// BoxTextFromFileText(fileText): it reads CR LF as one line break, so only the characters
// that need a stand-in need the conversion.
bool BoxReadsFileTextAsIs(QStringView fileText);
// Takes the raw text of a text box without stand-ins (paragraph and line separators,
// "\n", "\r": line breaks the user typed or pasted), keeping every other character as it
// is (a no-break space stays one, and so does a U+240A typed or pasted).
QString FileTextFromBoxText(const QString &boxText);

// Writes the edited text to the viewed file as `bytes` (planned by PlanSubjectFile, the
// file keeping its encoding) and makes it CurrentFileText. A failure throws VorrelError
// and leaves CurrentFileText and the file as they were.
void WriteEditedText(
    AppState &state, const ViewedFile &viewed, const QString &fileText, const QByteArray &bytes);
// The same, planned here.
void WriteEditedText(AppState &state, const ViewedFile &viewed, const QString &fileText);
