// Every caption of every window stays readable under a light and a dark desktop palette:
// each window is rendered as the user sees it, and the text's pixels are measured against
// the colour behind them.
#include "common/controls.h"
#include "programwindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

namespace {

double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
        + 0.0722 * channel(qBlue(rgb));
}

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop palette such as a dark theme gives: light text on dark faces.
QPalette DarkPalette()
{
    QPalette dark;
    const QColor face(53, 53, 53);
    const QColor field(35, 35, 35);
    const QColor text(230, 230, 230);
    dark.setColor(QPalette::Window, face);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, field);
    dark.setColor(QPalette::AlternateBase, face);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, face);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Light, QColor(90, 90, 90));
    dark.setColor(QPalette::Midlight, QColor(70, 70, 70));
    dark.setColor(QPalette::Mid, QColor(40, 40, 40));
    dark.setColor(QPalette::Dark, QColor(25, 25, 25));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::ToolTipBase, face);
    dark.setColor(QPalette::ToolTipText, text);
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return dark;
}

// A caption or a text box's text the user reads, and how to take it away and give it back.
struct Caption {
    QWidget *widget;
    QString text;
    QRect area; // where the text is drawn, in the widget's coordinates
    std::function<void(const QString &)> setText;
};

QList<Caption> CaptionsOf(QWidget *window)
{
    QList<Caption> captions;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
            captions.append({ label, label->text(), label->contentsRect(),
                [label](const QString &text) { label->setText(text); } });
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget);
                   button && !button->text().isEmpty()) {
            captions.append({ button, button->text(), button->rect(),
                [button](const QString &text) { button->setText(text); } });
        } else if (auto *box = qobject_cast<QGroupBox *>(widget); box && !box->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title = box->style()->subControlRect(
                QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            captions.append(
                { box, box->title(), title, [box](const QString &text) { box->setTitle(text); } });
        } else if (auto *line = qobject_cast<QLineEdit *>(widget);
                   line && !line->text().isEmpty()) {
            captions.append({ line, line->text(), line->rect(),
                [line](const QString &text) { line->setText(text); } });
        } else if (auto *edit = qobject_cast<QPlainTextEdit *>(widget);
                   edit && !edit->toPlainText().isEmpty()) {
            captions.append({ edit, edit->toPlainText(), edit->viewport()->geometry(),
                [edit](const QString &text) { edit->setPlainText(text); } });
        }
    }
    return captions;
}

QImage Render(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The contrast of a caption as drawn: the window is rendered with the caption and with
// blanks in its place; the pixels that differ are the text. The colour behind it is the one
// most of those pixels have without the text; the text's colour is its pixel that stands out
// most from that. Returns 0 when no pixel of the text can be seen at all.
double MeasuredContrast(QWidget *window, const Caption &caption, QString &colours)
{
    const QImage with = Render(window);
    caption.setText(QString(caption.text.size(), QLatin1Char(' ')));
    const QImage without = Render(window);
    caption.setText(caption.text);
    const qreal ratio = with.width() / qreal(window->width());
    const QRect area(
        caption.widget->mapTo(window, caption.area.topLeft()) * ratio, caption.area.size() * ratio);
    QHash<QRgb, int> behind;
    QList<QPoint> text;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), with.height() - 1); ++y) {
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), with.width() - 1); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                text.append(QPoint(x, y));
                ++behind[without.pixel(x, y)];
            }
        }
    }
    if (text.isEmpty())
        return 0;
    QRgb background = 0;
    int most = 0;
    for (auto it = behind.cbegin(); it != behind.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    QRgb ink = background;
    for (const QPoint &at : text) {
        const double contrast = ContrastRatio(with.pixel(at), background);
        if (contrast > best) {
            best = contrast;
            ink = with.pixel(at);
        }
    }
    colours = QStringLiteral("text %1 on %2").arg(QColor(ink).name(), QColor(background).name());
    return best;
}

// Whether the user can see the caption at all: a control covered by another (the page
// creator's hidden button under its text box) is not read by anyone.
bool Uncovered(QWidget *window, const Caption &caption)
{
    const QPoint centre = caption.widget->mapTo(window, caption.area.center());
    QWidget *top = window->childAt(centre);
    return top && (top == caption.widget || caption.widget->isAncestorOf(top));
}

// The box of a check box or the circle of an option button, in the window's coordinates.
QRect IndicatorArea(QAbstractButton *button, QWidget *window)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton *>(button) != nullptr;
    const QRect area = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    return QRect(button->mapTo(window, area.topLeft()), area.size());
}

// How well an indicator (a box, a circle, a menu's check box) stands out from what is
// around it: the colour behind it is the one most pixels of a ring just outside its
// rectangle have; its edges and fill are the pixels along its middle row and column. The
// best contrast among those, as the caption test takes the best pixel of a text.
double IndicatorContrast(const QImage &image, const QRect &area, QString &colours)
{
    QHash<QRgb, int> around;
    const QRect ring = area.adjusted(-2, -2, 2, 2);
    for (int y = ring.top(); y <= ring.bottom(); ++y) {
        for (int x = ring.left(); x <= ring.right(); ++x) {
            if (area.contains(x, y) || !image.rect().contains(x, y))
                continue;
            ++around[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = around.cbegin(); it != around.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    QList<QPoint> across;
    for (int x = area.left(); x <= area.right(); ++x)
        across.append(QPoint(x, area.center().y()));
    for (int y = area.top(); y <= area.bottom(); ++y)
        across.append(QPoint(area.center().x(), y));
    double best = 1;
    QRgb edge = background;
    for (const QPoint &at : across) {
        if (!image.rect().contains(at))
            continue;
        const double contrast = ContrastRatio(image.pixel(at), background);
        if (contrast > best) {
            best = contrast;
            edge = image.pixel(at);
        }
    }
    colours = QStringLiteral("edge %1 on %2").arg(QColor(edge).name(), QColor(background).name());
    return best;
}

// A check box or option button must show its state at a glance: ticked or not, its box or
// circle stands out from the window as much as a control's edge must (3 to 1).
constexpr double IndicatorContrastNeeded = 3.0;

} // namespace

class TestWindowColours : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captionsReadable_data();
    void captionsReadable();
    void indicatorsVisible_data();
    void indicatorsVisible();
    void menuCheckVisible_data();
    void menuCheckVisible();
    void lightDesktopKeepsGreyFace();

private:
    QTemporaryDir m_dir;
    ProgramWindows m_windows;
};

void TestWindowColours::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The style the program has where the desktop sets none, as the program dresses it.
    QApplication::setStyle(QStringLiteral("Fusion"));
    ApplyProgramStyle();
}

void TestWindowColours::init()
{
    QVERIFY(m_windows.prepare(m_dir.path()));
}

void TestWindowColours::cleanup()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestWindowColours::captionsReadable_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("dark");
    for (const QString &window : ProgramWindows::names()) {
        QTest::addRow("%s light", qPrintable(window)) << window << false;
        QTest::addRow("%s dark", qPrintable(window)) << window << true;
    }
}

void TestWindowColours::captionsReadable()
{
    QFETCH(QString, window);
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    const std::unique_ptr<QWidget> form = m_windows.make(window);
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get(), WaitLimitMs));
    // No focus frame or highlight drawn around a caption.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();

    const QList<Caption> captions = CaptionsOf(form.get());
    QVERIFY(!captions.isEmpty());
    int measured = 0;
    for (const Caption &caption : captions) {
        if (!Uncovered(form.get(), caption))
            continue;
        // A greyed-out control is read when it is enabled: measure it so.
        const bool enabled = caption.widget->isEnabled();
        caption.widget->setEnabled(true);
        QString colours;
        const double contrast = MeasuredContrast(form.get(), caption, colours);
        caption.widget->setEnabled(enabled);
        const QString what = QStringLiteral("%1 \"%2\": contrast %3, %4")
                                 .arg(caption.widget->objectName(), caption.text)
                                 .arg(contrast, 0, 'f', 2)
                                 .arg(colours);
        QVERIFY2(contrast >= 4.5, qPrintable(what));
        ++measured;
    }
    QVERIFY(measured > 0);
}

void TestWindowColours::indicatorsVisible_data()
{
    captionsReadable_data();
}

void TestWindowColours::indicatorsVisible()
{
    QFETCH(QString, window);
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    const std::unique_ptr<QWidget> form = m_windows.make(window);
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get(), WaitLimitMs));
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    for (QAbstractButton *button : form->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button))
            continue;
        if (!button->isVisibleTo(form.get()))
            continue;
        // Unticked, as the box is hardest to see; each state is drawn by the same style.
        for (const bool ticked : { false, true }) {
            {
                const QSignalBlocker quiet(button);
                const bool exclusive = button->autoExclusive();
                button->setAutoExclusive(false);
                button->setChecked(ticked);
                button->setAutoExclusive(exclusive);
            }
            QString colours;
            const double contrast
                = IndicatorContrast(Render(form.get()), IndicatorArea(button, form.get()), colours);
            QVERIFY2(contrast >= IndicatorContrastNeeded,
                qPrintable(QStringLiteral("%1 %2: contrast %3, %4")
                               .arg(button->objectName(),
                                   ticked ? QStringLiteral("ticked") : QStringLiteral("unticked"))
                               .arg(contrast, 0, 'f', 2)
                               .arg(colours)));
        }
    }
}

void TestWindowColours::menuCheckVisible_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("light, off") << false << false;
    QTest::newRow("light, on") << false << true;
    QTest::newRow("dark, off") << true << false;
    QTest::newRow("dark, on") << true << true;
}

void TestWindowColours::menuCheckVisible()
{
    // "Always on top" in the "?" menu: its caption reads, and its check box shows the state.
    QFETCH(bool, dark);
    QFETCH(bool, onTop);
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    const std::unique_ptr<QWidget> form = m_windows.make(QStringLiteral("frmVorrel"));
    auto *bar = static_cast<MainWindow *>(form.get());
    QMenu *menu = bar->helpMenu();
    auto *item = menu->findChild<QAction *>(QStringLiteral("mnuAlwaysOntop"));
    QVERIFY(item);
    item->setChecked(onTop);
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu, WaitLimitMs));
    menu->setActiveAction(nullptr);
    const QRect row = menu->actionGeometry(item);
    const QImage with = Render(menu);

    // The caption: its pixels are where the item differs from itself without a caption.
    const QString caption = item->text();
    item->setText(QString(caption.size(), QLatin1Char(' ')));
    const QImage without = Render(menu);
    item->setText(caption);
    QHash<QRgb, int> behind;
    QList<QPoint> text;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                text.append(QPoint(x, y));
                ++behind[without.pixel(x, y)];
            }
        }
    }
    QVERIFY(!text.isEmpty());
    QRgb background = behind.constBegin().key();
    for (auto it = behind.cbegin(); it != behind.cend(); ++it) {
        if (it.value() > behind.value(background))
            background = it.key();
    }
    double best = 1;
    for (const QPoint &at : text)
        best = std::max(best, ContrastRatio(with.pixel(at), background));
    QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("caption: contrast %1").arg(best)));

    // The check box: what the row shows left of the caption, measured as the window's boxes.
    int captionLeft = row.right();
    for (const QPoint &at : text)
        captionLeft = std::min(captionLeft, at.x());
    QRect box;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x < captionLeft; ++x) {
            if (ContrastRatio(with.pixel(x, y), background) > 1.05)
                box |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(!box.isEmpty(), "no check box drawn in front of \"Always on top\"");
    QString colours;
    const double contrast = IndicatorContrast(with, box, colours);
    QVERIFY2(contrast >= IndicatorContrastNeeded,
        qPrintable(
            QStringLiteral("check box: contrast %1, %2").arg(contrast, 0, 'f', 2).arg(colours)));
    menu->hide();
}

void TestWindowColours::lightDesktopKeepsGreyFace()
{
    // On a light desktop the windows keep their light grey face, with black captions.
    QApplication::setPalette(QApplication::style()->standardPalette());
    const std::unique_ptr<QWidget> form = m_windows.make(QStringLiteral("frmVorrel"));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(form->palette().color(QPalette::ButtonText), QColor(Qt::black));
    // On a dark one they take the desktop's palette whole.
    QApplication::setPalette(DarkPalette());
    const std::unique_ptr<QWidget> darkForm = m_windows.make(QStringLiteral("frmInquire"));
    QCOMPARE(darkForm->palette().color(QPalette::Window), QColor(53, 53, 53));
    QCOMPARE(darkForm->palette().color(QPalette::Base), QColor(35, 35, 35));
}

QTEST_MAIN(TestWindowColours)
#include "tst_windowcolours.moc"
