#include "subjects/textboxmarks.h"

#include "subjects/filedisplay.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The character a stand-in shows, in its character format.
constexpr int StandsForProperty = QTextFormat::UserProperty + 0x2028;
// Set on a box whose text held stand-ins when it was given; the others are read faster.
constexpr char HasMarksProperty[] = "vorrelHasBoxMarks";
constexpr char WatchedProperty[] = "vorrelBoxMarksWatched";
// A copy's stand-ins, beside its text: "offset:character;" for each, the offset counted in
// the copied text and the character as a number.
constexpr char MarksMimeType[] = "application/x-vorrel-box-marks";

QTextCharFormat MarkFormat(QChar original)
{
    QTextCharFormat format;
    format.setProperty(StandsForProperty, int(original.unicode()));
    format.setForeground(QColor(Qt::darkCyan));
    return format;
}

// Text typed next to a stand-in would take on its format (and colour): the cursor starts
// each insertion with a plain one.
void WatchCursor(QPlainTextEdit *box)
{
    if (box->property(WatchedProperty).toBool())
        return;
    box->setProperty(WatchedProperty, true);
    QObject::connect(box, &QPlainTextEdit::cursorPositionChanged, box, [box] {
        if (box->textCursor().hasSelection()
            || !box->currentCharFormat().hasProperty(StandsForProperty))
            return;
        box->setCurrentCharFormat(QTextCharFormat());
    });
}

// The characters a box shows by a stand-in; a copy's marks may stand for nothing else.
bool HasStandIn(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator || c == QChar(u'\uFDD0') || c == QChar(u'\uFDD1');
}

void AppendTyped(QString &out, QStringView text)
{
    for (const QChar c : text) {
        // Shift+Enter makes a line separator inside a block: a line break the user typed.
        if (c == QChar::LineSeparator)
            out.append(u"\r\n");
        else
            out.append(c);
    }
}

} // namespace

void ShowTextInBox(QPlainTextEdit *box, QString text)
{
    // Most texts go in as they are; the others are converted in their own memory: one
    // more copy of a page of 100,000 entries, into fresh memory, took as long as building
    // the page.
    if (BoxReadsFileTextAsIs(text)) {
        box->setProperty(HasMarksProperty, false);
        box->setPlainText(text);
        return;
    }
    std::vector<BoxMark> marks;
    const QString boxText = BoxTextFromFileText(std::move(text), &marks);
    box->setProperty(HasMarksProperty, !marks.empty());
    box->setPlainText(boxText);
    QTextDocument *document = box->document();
    // The marks are part of the text given, not an edit to undo.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const BoxMark &mark : marks) {
        // A document position counts a line break as one character, as the box text does.
        cursor.setPosition(int(mark.at));
        cursor.setPosition(int(mark.at) + 1, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(MarkFormat(mark.original));
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    WatchCursor(box);
    // The box's cursor stands at the start, before any stand-in.
    box->setCurrentCharFormat(QTextCharFormat());
}

QString TextFromBox(const QPlainTextEdit *box)
{
    const QTextDocument *document = box->document();
    if (!box->property(HasMarksProperty).toBool())
        return FileTextFromBoxText(document->toRawText());
    QString out;
    out.reserve(document->characterCount() + document->blockCount());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            out.append(u"\r\n");
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString piece = fragment.text();
            const QVariant standsFor = fragment.charFormat().property(StandsForProperty);
            if (!standsFor.isValid()) {
                AppendTyped(out, piece);
                continue;
            }
            const QChar original(char16_t(standsFor.toInt()));
            const QChar standIn = BoxStandIn(original);
            // Anything else in the fragment was typed into it.
            for (const QChar c : piece) {
                if (c == standIn)
                    out.append(original);
                else
                    AppendTyped(out, QStringView(&c, 1));
            }
        }
    }
    return out;
}

QMimeData *MarkedTextBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    // The raw selection, block and line separators as "\n": the document's plain text would
    // also turn no-break spaces into blanks.
    QString text = cursor.selectedText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    data->setText(text);
    if (!property(HasMarksProperty).toBool())
        return data;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QByteArray marks;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant standsFor = fragment.charFormat().property(StandsForProperty);
            if (!standsFor.isValid())
                continue;
            const QChar standIn = BoxStandIn(QChar(char16_t(standsFor.toInt())));
            const QString piece = fragment.text();
            for (int i = 0; i < piece.size(); ++i) {
                const int at = fragment.position() + i;
                if (at >= start && at < end && piece.at(i) == standIn)
                    marks += QByteArray::number(at - start) + ':'
                        + QByteArray::number(standsFor.toInt()) + ';';
            }
        }
    }
    if (!marks.isEmpty())
        data->setData(QLatin1String(MarksMimeType), marks);
    return data;
}

void MarkedTextBox::insertFromMimeData(const QMimeData *source)
{
    const QByteArray marks = source->data(QLatin1String(MarksMimeType));
    // In a box with stand-ins, pasted text must not take on the format of a stand-in beside
    // the cursor: its symbols would read back as the characters the stand-in shows.
    if (!source->hasText() || (marks.isEmpty() && !property(HasMarksProperty).toBool())) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    qsizetype from = 0;
    bool marked = false;
    for (const QByteArray &mark : marks.split(';')) {
        const qsizetype colon = mark.indexOf(':');
        bool offsetRead = false;
        bool characterRead = false;
        const qsizetype at = mark.left(colon).toLongLong(&offsetRead);
        const QChar original(char16_t(mark.mid(colon + 1).toUShort(&characterRead)));
        // Only a mark that still fits its text counts; the rest is pasted as it reads.
        if (colon < 0 || !offsetRead || !characterRead || !HasStandIn(original) || at < from
            || at >= text.size() || text.at(at) != BoxStandIn(original))
            continue;
        cursor.insertText(text.mid(from, at - from), QTextCharFormat());
        cursor.insertText(QString(text.at(at)), MarkFormat(original));
        from = at + 1;
        marked = true;
    }
    cursor.insertText(text.mid(from), QTextCharFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    if (marked) {
        setProperty(HasMarksProperty, true);
        WatchCursor(this);
    }
    setCurrentCharFormat(QTextCharFormat());
}
