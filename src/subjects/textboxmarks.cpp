#include "subjects/textboxmarks.h"

#include "subjects/filedisplay.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The character a stand-in shows, in its character format.
constexpr int StandsForProperty = QTextFormat::UserProperty + 0x2028;
// Set on a box whose text held stand-ins when it was given; the others are read faster.
constexpr char HasMarksProperty[] = "vorrelHasBoxMarks";
constexpr char WatchedProperty[] = "vorrelBoxMarksWatched";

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
