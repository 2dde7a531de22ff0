// Every caption of every window stays readable under a light and a dark desktop palette:
// each window is rendered as the user sees it, and the text's pixels are measured against
// the colour behind them.
#include "capture/capturedialog.h"
#include "common/appstate.h"
#include "pages/pagecreatorwindow.h"
#include "platform/helpwindow.h"
#include "platform/settingsbackend.h"
#include "scripteduserinterface.h"
#include "shell/aboutbox.h"
#include "shell/mainwindow.h"
#include "subjects/filedisplaywindow.h"
#include "subjects/filelistwindow.h"
#include "subjects/filenamedialog.h"
#include "subjects/renamedialog.h"
#include "web/linkcheckwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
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

} // namespace

class TestWindowColours : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void captionsReadable_data();
    void captionsReadable();
    void lightDesktopKeepsGreyFace();

private:
    std::unique_ptr<QWidget> makeWindow(const QString &name);

    QTemporaryDir m_dir;
    AppState m_state;
    ScriptedUserInterface m_ui;
    SettingsBackend m_store;
};

void TestWindowColours::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestWindowColours::init()
{
    m_state = AppState();
    m_state.startupDone = true;
    m_state.dataDirectory = m_dir.path() + QStringLiteral("/DATA/");
    QVERIFY(QDir().mkpath(m_state.dataDirectory + QStringLiteral("REMOVED")));
    m_state.currentFileName = m_state.dataDirectory + QStringLiteral("NEWS.URL");
    m_state.currentFileText = QStringLiteral("http://example.com/,Example page\r\n");
    QFile file(m_state.currentFileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_state.currentFileText.toUtf8());
    file.close();
    m_state.captureUrl = QStringLiteral("http://example.com/new");
    m_ui = ScriptedUserInterface();
}

void TestWindowColours::cleanup()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
}

std::unique_ptr<QWidget> TestWindowColours::makeWindow(const QString &name)
{
    if (name == QLatin1String("frmVorrel"))
        return std::make_unique<MainWindow>(m_state, m_ui, m_store);
    if (name == QLatin1String("VorrelAboutBox"))
        return std::make_unique<AboutBox>(m_state, m_ui, nullptr);
    if (name == QLatin1String("frmInquire"))
        return std::make_unique<CaptureDialog>(m_state, m_ui);
    if (name == QLatin1String("frmFileList"))
        return std::make_unique<FileListWindow>(m_state, m_ui);
    if (name == QLatin1String("frmFileName"))
        return std::make_unique<FileNameDialog>();
    if (name == QLatin1String("frmRename"))
        return std::make_unique<RenameDialog>();
    if (name == QLatin1String("frmFileDisplay"))
        return std::make_unique<FileDisplayWindow>(m_state, m_ui);
    if (name == QLatin1String("frmAutoPageCreate"))
        return std::make_unique<PageCreatorWindow>(m_state, m_ui);
    if (name == QLatin1String("help"))
        return std::make_unique<HelpWindow>();
    if (name == QLatin1String("frmCheckLinks")) {
        // Its check starts when it is shown: a link to a closed port on this machine, so
        // that no request leaves it and a result row is listed at once.
        QFile file(m_state.dataDirectory + QStringLiteral("CLOSED.URL"));
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write("http://127.0.0.1:9/,A link to a closed port\r\n");
        file.close();
        return std::make_unique<LinkCheckWindow>(
            m_state, m_ui, QStringList{ QStringLiteral("CLOSED") }, nullptr);
    }
    return nullptr;
}

void TestWindowColours::captionsReadable_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("dark");
    for (const char *window :
        { "frmVorrel", "VorrelAboutBox", "frmInquire", "frmFileList", "frmFileName", "frmRename",
            "frmFileDisplay", "frmAutoPageCreate", "help", "frmCheckLinks" }) {
        QTest::addRow("%s light", window) << QString::fromLatin1(window) << false;
        QTest::addRow("%s dark", window) << QString::fromLatin1(window) << true;
    }
}

void TestWindowColours::captionsReadable()
{
    QFETCH(QString, window);
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    const std::unique_ptr<QWidget> form = makeWindow(window);
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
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

void TestWindowColours::lightDesktopKeepsGreyFace()
{
    // On a light desktop the windows keep their light grey face, with black captions.
    QApplication::setPalette(QApplication::style()->standardPalette());
    const std::unique_ptr<QWidget> form = makeWindow(QStringLiteral("frmVorrel"));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(form->palette().color(QPalette::ButtonText), QColor(Qt::black));
    // On a dark one they take the desktop's palette whole.
    QApplication::setPalette(DarkPalette());
    const std::unique_ptr<QWidget> darkForm = makeWindow(QStringLiteral("frmInquire"));
    QCOMPARE(darkForm->palette().color(QPalette::Window), QColor(53, 53, 53));
    QCOMPARE(darkForm->palette().color(QPalette::Base), QColor(35, 35, 35));
}

QTEST_MAIN(TestWindowColours)
#include "tst_windowcolours.moc"
