#pragma once

#include <QPlainTextEdit>
#include <QString>

// A program text in a multi-line text box and back, character for character. The box
// would make line breaks of a lone LF or CR, U+2028, U+2029, U+FDD0 and U+FDD1; each is
// shown by a stand-in symbol (BoxTextFromFileText) that carries what it stands for in
// its character format, in a colour of its own. So a symbol that stands for itself (a
// U+240A in a file, or typed) can never be taken for one, and edits elsewhere, undo and
// redo leave the record where it belongs.

// Replaces the box's text; nothing to undo, the document unmodified.
void ShowTextInBox(QPlainTextEdit *box, QString text);

// The box's text with CR LF line breaks and every stand-in its own character again; line
// breaks the user typed or pasted are CR LF.
QString TextFromBox(const QPlainTextEdit *box);

// The program's multi-line text box: a stand-in cut, copied or dragged inside the program
// keeps what it stands for, so that pasting it back gives the character it showed, not
// the symbol. Copies hold the text as the box shows it (no-break spaces stay).
class MarkedTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
};
