#include "common/windowhelpers.h"

#include "common/common.h"
#include "common/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

bool IsDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness()
        < palette.color(QPalette::WindowText).lightness();
}

QScreen *ScreenOf(const QWidget *widget)
{
    if (widget && widget->screen())
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

void SetStaysOnTop(QWidget *form, bool on)
{
    Qt::WindowFlags flags = form->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow *window = form->windowHandle()) {
        // Changing the widget's flags would re-create the native window (hidden and shown
        // again, and placed anew by the window manager); the existing window is told instead.
        form->overrideWindowFlags(flags);
        window->setFlags(flags);
        return;
    }
    const bool moved = form->testAttribute(Qt::WA_Moved);
    const QPoint at = form->pos();
    const QSize size = form->size();
    form->setWindowFlags(flags);
    // move() keeps the position the frame's corner; setGeometry() would make it the client
    // area's, and the window would start a title bar higher.
    if (moved)
        form->move(at);
    form->resize(size);
}

// The frame around a window the window manager has framed; none before that.
QMargins KnownFrameMargins(const QWidget *form)
{
    if (!form->isWindow() || !form->testAttribute(Qt::WA_WState_Created) || !form->isVisible())
        return {};
    const QRect outer = form->frameGeometry();
    const QRect inner = form->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

// Waits, after a window was placed on a guessed frame, for the real frame, and moves the
// window by the difference it makes to the placement. It acts once.
class FrameWatcher : public QObject {
public:
    FrameWatcher(QWidget *form, FramePlacement place, const QMargins &guessed)
        : QObject(form)
        , m_form(form)
        , m_place(std::move(place))
        , m_guessed(guessed)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                correct();
                break;
            case QEvent::Hide:
                finish();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void correct()
    {
        const QMargins real = KnownFrameMargins(m_form);
        if (real.isNull())
            return; // not framed yet, or never (no window manager)
        finish();
        if (real == m_guessed)
            return;
        const QSize client = m_form->size();
        const QPoint shift
            = m_place(client.grownBy(real), real) - m_place(client.grownBy(m_guessed), m_guessed);
        if (!shift.isNull())
            m_form->move(m_form->pos() + shift);
    }
    void finish()
    {
        m_form->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_form;
    FramePlacement m_place;
    QMargins m_guessed;
};

// Styles draw the box of a check box, and the circle of an option button, in shades of the
// window's own colour: on a dark desktop an unticked one is dark on dark, there but not
// seen. Their edge is drawn once more, halfway between the window and its text, which
// stands out from both.
class ReadableIndicatorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
            return;
        const QColor window = option->palette.color(QPalette::Window);
        const QColor text = option->palette.color(QPalette::WindowText);
        const QColor edge((window.red() + text.red()) / 2, (window.green() + text.green()) / 2,
            (window.blue() + text.blue()) / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        const QRectF outline = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(outline);
        else
            painter->drawRect(outline);
        painter->restore();
    }
};

} // namespace

void ApplyProgramStyle()
{
    QApplication::setStyle(new ReadableIndicatorStyle(QApplication::style()->name()));
}

double ScreenDotsPerInch(const QWidget *widget)
{
    const QScreen *screen = ScreenOf(widget);
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int Twips(double twips, const QWidget *widget)
{
    return qRound(TwipsToPixels(twips, ScreenDotsPerInch(widget)));
}

QMargins FrameMargins(const QWidget *form)
{
    for (const QWidget *window = form ? form->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        const QMargins frame = KnownFrameMargins(window);
        if (!frame.isNull())
            return frame;
    }
    return {};
}

void PlaceByFrame(QWidget *form, const FramePlacement &place)
{
    const QMargins frame = FrameMargins(form);
    form->move(place(form->size().grownBy(frame), frame));
    if (KnownFrameMargins(form).isNull())
        new FrameWatcher(form, place, frame);
}

void PlaceInTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(
        Twips(left, control), Twips(top, control), Twips(width, control), Twips(height, control));
}

void PlaceForm(QWidget *form)
{
    const QScreen *screen = ScreenOf(form);
    if (!screen)
        return;
    const QRect area = screen->geometry();
    PlaceByFrame(form, [area](const QSize &frameSize, const QMargins &) {
        const QPointF at
            = PlaceFormPosition(area.width(), area.height(), frameSize.width(), frameSize.height());
        return area.topLeft() + at.toPoint();
    });
}

void CenterHorizontally(QWidget *ctl, const QWidget *container)
{
    ctl->move((container->width() - ctl->width()) / 2, ctl->y());
}

void SelectAllText(QLineEdit *box)
{
    box->selectAll();
}

void SelectAllText(QPlainTextEdit *box)
{
    box->selectAll();
}

void TabToChosenOption(const QList<QAbstractButton *> &options)
{
    // Qt puts every option of a group in the Tab chain until one of them has had the focus.
    const auto update = [options] {
        const bool anyChosen = std::any_of(options.begin(), options.end(),
            [](const QAbstractButton *o) { return o->isChecked(); });
        for (QAbstractButton *option : options) {
            // With none chosen the first stands for the group.
            const bool stop = anyChosen ? option->isChecked() : option == options.constFirst();
            const Qt::FocusPolicy policy = option->focusPolicy();
            option->setFocusPolicy(stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                        : Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    };
    for (QAbstractButton *option : options)
        QObject::connect(option, &QAbstractButton::toggled, option, update);
    update();
}

void SetTopmost(QWidget *form)
{
    SetStaysOnTop(form, true);
}

void ClearTopmost(QWidget *form)
{
    SetStaysOnTop(form, false);
}

QPalette FormPalette()
{
    const QPalette desktop = QApplication::palette();
    if (IsDark(desktop))
        return desktop;
    const QColor grey(192, 192, 192);
    // Qt works out every other colour from the face: text, fields, edges, disabled text.
    return QPalette(grey, grey);
}

void ApplyFormColours(QWidget *form)
{
    form->setPalette(FormPalette());
    form->setAutoFillBackground(true);
}

void ApplyFormLook(QWidget *form)
{
    ApplyFormColours(form);
    QFont font(QStringLiteral("MS Sans Serif"));
    // Where that face is missing, take the system's sans serif at the same size.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    form->setFont(font);
}

QFrame *MakePanel(QWidget *parent, const QString &name, QFrame::Shadow shadow)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(1);
    return panel;
}
