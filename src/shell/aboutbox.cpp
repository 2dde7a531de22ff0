#include "shell/aboutbox.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/userinterface.h"
#include "common/windowhelpers.h"
#include "settings/settings.h"
#include "shell/startup.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// How long the splash stays, in milliseconds.
constexpr int SplashTime = 2000;

QFont FontOf(const QString &family, double points, bool bold, QFont::StyleHint hint)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

AboutBox::AboutBox(
    AppState &state, UserInterface &ui, const SettingsBackend *store, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_state(state)
    , m_ui(ui)
    , m_splash(!state.startupDone)
{
    setObjectName(QStringLiteral("VorrelAboutBox"));
    setWindowTitle(QStringLiteral("Software for the World Wide Web"));
    setModal(true);
    ApplyFormColours(this);
    setFixedSize(Twips(4740), Twips(3360));
    buildControls();

    m_ui.setCursor(UserInterface::Cursor::Busy);
    placeBox();
    centreLogo();
    m_ui.processEvents();
    if (m_splash && store)
        LoadSettings(m_state, *store);
    m_ui.setCursor(UserInterface::Cursor::Busy);
    m_version->setText(VersionText());
    if (m_splash) {
        // The pointer stays the hourglass until the main window has started.
        m_timer->start(SplashTime);
        m_ok->hide();
    } else {
        m_ok->show();
        m_timer->stop();
        m_ui.setCursor(UserInterface::Cursor::Default);
    }
    m_state.startupDone = true;
}

void AboutBox::buildControls()
{
    m_logoFrame = MakePanel(this, QStringLiteral("Picture1"), QFrame::Sunken);
    m_logoFrame->setGeometry(Twips(90), Twips(90), Twips(4515), Twips(1365));
    m_logo = new QLabel(m_logoFrame);
    m_logo->setObjectName(QStringLiteral("Image1"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    // The picture keeps its own size in pixels, whatever the screen's resolution.
    m_logo->setGeometry(Twips(90), Twips(45), 288, 84);

    QFrame *outer = MakePanel(this, QStringLiteral("Panel3D3"), QFrame::Raised);
    outer->setGeometry(Twips(90), Twips(1575), Twips(4515), Twips(1380));
    QFrame *inner = MakePanel(outer, QStringLiteral("Panel3D1"), QFrame::Sunken);
    inner->setGeometry(Twips(180), Twips(180), Twips(4200), Twips(1050));

    auto *name = new QLabel(QStringLiteral("URL Vorrel  95"), inner);
    name->setObjectName(QStringLiteral("Label1"));
    name->setFont(FontOf(QStringLiteral("Times New Roman"), 20.25, true, QFont::Serif));
    name->setGeometry(Twips(450), Twips(45), Twips(3165), Twips(420));
    // The serif face at hand may run wider than the one the layout was drawn for: step the
    // size down until the name fits its label.
    QFont nameFont = name->font();
    while (QFontMetrics(nameFont).horizontalAdvance(name->text()) > name->width()
        && nameFont.pointSizeF() > 8) {
        nameFont.setPointSizeF(nameFont.pointSizeF() - 0.5);
    }
    name->setFont(nameFont);
    auto *mark = new QLabel(QStringLiteral("TM"), inner);
    mark->setObjectName(QStringLiteral("Label2"));
    mark->setFont(FontOf(QStringLiteral("Small Fonts"), 5.25, false, QFont::SansSerif));
    mark->setGeometry(Twips(2790), Twips(90), Twips(240), Twips(150));
    // The product name is drawn in whatever serif face the system has; keep the mark
    // just after it rather than on top of it.
    const int nameEnd = name->x() + name->fontMetrics().horizontalAdvance(name->text());
    if (nameEnd > mark->x())
        mark->move(nameEnd + 1, mark->y());
    mark->raise();

    m_version = new QLabel(inner);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setFont(FontOf(QStringLiteral("Arial"), 8.25, false, QFont::SansSerif));
    m_version->setGeometry(Twips(1170), Twips(495), Twips(1815), Twips(195));

    m_ok = new QPushButton(QStringLiteral("&OK"), inner);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setFont(FontOf(QStringLiteral("Arial"), 7.5, false, QFont::SansSerif));
    m_ok->setGeometry(Twips(3555), Twips(585), Twips(555), Twips(375));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QDialog::accept);
}

void AboutBox::placeBox()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const double dpi = ScreenDotsPerInch(this);
    const QRect area = screen->geometry();
    PlaceByFrame(this, [area, dpi](const QSize &frameSize, const QMargins &) {
        const QPointF at
            = AboutBoxPosition(PixelsToTwips(area.width(), dpi), PixelsToTwips(area.height(), dpi),
                PixelsToTwips(frameSize.width(), dpi), PixelsToTwips(frameSize.height(), dpi));
        return area.topLeft()
            + QPoint(qRound(TwipsToPixels(at.x(), dpi)), qRound(TwipsToPixels(at.y(), dpi)));
    });
}

void AboutBox::centreLogo()
{
    CenterHorizontally(m_logo, m_logoFrame);
    const int innerHeight = m_logoFrame->contentsRect().height();
    m_logo->move(
        m_logo->x(), m_logoFrame->contentsRect().top() + (innerHeight - m_logo->height()) / 2);
}

void AboutBox::keyPressEvent(QKeyEvent *event)
{
    // The box sees keys first. In the splash, OK is hidden and Esc ends the program
    // before the main window exists; in the about box Esc is OK's.
    if (m_splash && event->key() == Qt::Key_Escape) {
        m_endProgram = true;
        m_timer->stop();
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
