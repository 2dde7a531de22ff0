/*
 * Keeps the capture dialog's hint line in step with the link index, and makes room for it in the
 * dialog. The constructor hooks the dialog's paints, the URL box's text changes and the
 * collection's file changes. The first paint schedules a refresh through UpdateLinkIndex, whose
 * callback takes the index, sets the ready flag and redraws the hint. Until then updateHint does
 * nothing, and collection changes are ignored. GrowBelow stands apart: it shifts the dialog's
 * layout down to fit the line.
 */
#include "capture/duplicatehint.h"

#include "common/appstate.h"
#include "find/linkindex.h"
#include "find/linkindexupdate.h"
#include "subjects/collection.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

DuplicateHintLine::DuplicateHintLine(
    AppState &state, QLineEdit *urlBox, QWidget *dialog, QWidget *parent)
    : QLabel(parent)
    , m_state(state)
    , m_urlBox(urlBox)
    , m_index(state.linkIndex)
{
    setObjectName(QStringLiteral("lblAlreadyFiled"));
    // Subject names come from file names: never markup.
    setTextFormat(Qt::PlainText);
    // Without an index no hook is installed, so m_ready stays false and the line stays empty.
    if (!m_index)
        return;
    dialog->installEventFilter(this);
    connect(m_urlBox, &QLineEdit::textChanged, this, [this] { updateHint(); });
    followCollection();
}

void DuplicateHintLine::followCollection()
{
    // A link filed meanwhile by another program, or on another computer, counts too.
    if (m_state.collection)
        connect(m_state.collection, &SubjectCollection::filesChanged, this, [this] {
            if (m_ready)
                refreshIndex();
        });
}

bool DuplicateHintLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_scheduled) {
        // After the dialog is on the screen: reading changed files may take a moment.
        m_scheduled = true;
        // Removed at the first paint, so later repaints schedule no second refresh.
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { refreshIndex(); });
    }
    return QLabel::eventFilter(watched, event);
}

void DuplicateHintLine::refreshIndex()
{
    UpdateLinkIndex(m_state, this, [this] {
        // Read from the state again, since the update may have replaced the index.
        m_index = m_state.linkIndex;
        m_ready = true;
        updateHint();
    });
}

void DuplicateHintLine::updateHint()
{
    if (!m_ready)
        return;
    m_hint = DuplicateHint(m_index->subjectsHolding(m_urlBox->text()));
    // Shortened to the label's current width; the tooltip holds the full text only when it was
    // cut.
    const QString shown = fontMetrics().elidedText(m_hint, Qt::ElideRight, width());
    setText(shown);
    setToolTip(shown == m_hint ? QString() : m_hint);
}

void GrowBelow(QWidget *dialog, QWidget *frame, int height)
{
    const int bottom = frame->geometry().bottom();
    const QObjectList children = dialog->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Only direct child widgets lying below the frame's bottom edge move. With the frame's
        // bottom at 80 and a height of 20, a button at y 90 moves to 110, while one at y 50 stays.
        if (widget && !widget->isWindow() && widget != frame && widget->y() > bottom)
            widget->move(widget->x(), widget->y() + height);
    }
    frame->resize(frame->width(), frame->height() + height);
    // A fixed-height dialog needs its fixed height raised, because a plain resize cannot pass its
    // maximum.
    if (dialog->minimumHeight() == dialog->maximumHeight())
        dialog->setFixedHeight(dialog->height() + height);
    else
        dialog->resize(dialog->width(), dialog->height() + height);
}
