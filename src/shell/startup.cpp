/*
 * Runs the main window's start-up and shutdown steps and computes its placement. Start-up runs
 * each step under one FailureTrap, so a failing step neither stops the later ones nor shows its
 * error until the end. Shutdown runs each step in its own try block, so settings are still
 * written. The position helpers turn stored texts and screen sizes into coordinates, and keep a
 * title bar reachable. The Can… checks give the user a reason before View or Create Page runs.
 */
#include "shell/startup.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/settingsbackend.h"
#include "settings/settings.h"
#include "subjects/datadirectory.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {

// Stored edges further out than this are not taken (a window parked off the screen).
constexpr double PositionLimit = 30000;
// The default corner's distance from the screen's top and right edges.
constexpr double CornerInset = 30;

const QString SelectFileHint
    = QStringLiteral("\r\n\r\nYou can use the \"File...\" button to select a file.");

double RoundHalfEven(double value)
{
    // With the default mode, 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

// Integer division of two numbers that are first rounded to whole numbers.
double IntegerDivide(double a, double b)
{
    // Truncates toward zero after rounding: 7.5 and 2 give 8/2 = 4; -7 and 2 give -3.5, which
    // becomes -3.
    return std::trunc(RoundHalfEven(a) / RoundHalfEven(b));
}

} // namespace

QString NoFileCaption()
{
    return QStringLiteral("[No file]");
}

QString VersionText()
{
    return QStringLiteral("Version ") + QStringLiteral("1.0T [CD-5]");
}

QPointF AboutBoxPosition(double screenWidth, double screenHeight, double boxWidth, double boxHeight)
{
    // Screen 1024 and box 400: 624/2 = 312, so the box is centred across.
    const double left = IntegerDivide(screenWidth - boxWidth, 2);
    // The height gap is halved, rounded, then halved again, so top is a quarter of it: screen 768
    // and box 300 give 234, then 117.
    const double top = IntegerDivide(RoundHalfEven(0.5 * (screenHeight - boxHeight)), 2);
    return QPointF(left, top);
}

QPointF MainWindowPosition(
    const QString &leftText, const QString &topText, double screenWidth, double windowWidth)
{
    // Screen 1920 and window 200: left 1690, leaving 30 between the window and the right edge.
    const double defaultLeft = screenWidth - (windowWidth + CornerInset);
    double left = defaultLeft;
    double top = CornerInset;
    if (!leftText.isEmpty()) {
        left = NumericValue(leftText);
        // A value out of range falls back for that edge alone; the other edge keeps its stored
        // value.
        if (std::fabs(left) > PositionLimit)
            left = defaultLeft;
    }
    if (!topText.isEmpty()) {
        top = NumericValue(topText);
        if (std::fabs(top) > PositionLimit)
            top = CornerInset;
    }
    return QPointF(left, top);
}

QPoint TitleBarOnScreen(const QRect &frame, int titleHeight, const QList<QRect> &areas)
{
    // A height of at least 1 keeps a zero title height from making an empty rectangle that no area
    // could contain.
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), std::max(titleHeight, 1)));
    for (const QRect &area : areas) {
        const QRect seen = area.intersected(titleBar);
        // The frame stays put when one area holds the title bar's full height and at least half
        // its width.
        if (seen.height() == titleBar.height() && 2 * seen.width() >= titleBar.width())
            return frame.topLeft();
    }
    // The nearest area: the least distance from the title bar's middle.
    const QPoint middle = titleBar.center();
    const QRect *nearest = nullptr;
    qint64 best = 0;
    for (const QRect &area : areas) {
        // QRect's right() and bottom() are inclusive, so a middle inside the area gives 0 on that
        // axis.
        const qint64 dx = std::max({ area.left() - middle.x(), 0, middle.x() - area.right() });
        const qint64 dy = std::max({ area.top() - middle.y(), 0, middle.y() - area.bottom() });
        const qint64 distance = dx * dx + dy * dy;
        // The strict comparison keeps the first area listed when two are equally near.
        if (!nearest || distance < best) {
            nearest = &area;
            best = distance;
        }
    }
    if (!nearest)
        return frame.topLeft();
    // Whole inside the area where it fits; a frame larger than the area keeps its corner in.
    const int left
        = std::max(nearest->left(), std::min(frame.left(), nearest->right() + 1 - frame.width()));
    const int top
        = std::max(nearest->top(), std::min(frame.top(), nearest->bottom() + 1 - frame.height()));
    return QPoint(left, top);
}

void RememberWindowPosition(AppState &state, bool normalState, QPointF topLeft)
{
    // A maximised or minimised window stores nothing, so the last normal position is kept.
    if (!normalState)
        return;
    state.windowLeftText = DecimalText(topLeft.x());
    state.windowTopText = DecimalText(topLeft.y());
}

void StartMainWindow(AppState &state, UserInterface &ui, MainWindowFrame &frame)
{
    ui.setCursor(UserInterface::Cursor::Busy);
    FailureTrap trap(ui);
    trap.run([&] { ui.setMainWindowTitle(NoFileCaption()); });
    if (!state.currentFileName.isEmpty())
        trap.run([&] { LoadCurrentFile(state, ui); });
    // The stored texts are copied into the callback, which gets the screen and window sizes when
    // placing.
    if (frame.positionIsOurs()) {
        trap.run([&] {
            frame.placeAt([left = state.windowLeftText, top = state.windowTopText](
                              QSizeF screenSize, QSizeF windowSize) {
                return MainWindowPosition(left, top, screenSize.width(), windowSize.width());
            });
        });
    }
    trap.run([&] { frame.setTopmost(state.alwaysOnTop != 0); });
    trap.run([&] { frame.show(); });
    if (state.dataDirectory.isEmpty())
        trap.run([&] { EnsureDataDirectories(state); });
    // The cursor is reset before any report, so the message box does not appear under a busy
    // cursor.
    ui.setCursor(UserInterface::Cursor::Default);
    // A folder that exists already is what start-up wanted anyway.
    if (trap.pending() == ErrorNumber::PathFileAccessError)
        trap.clear();
    trap.reportPending();
}

void ShutDownMainWindow(AppState &state, SettingsBackend &store, MainWindowFrame &frame)
{
    // Nothing may keep the settings from being written, nor the program from ending.
    try {
        // Each step has its own try block, so a failure here does not skip writing the settings.
        frame.closeHelp();
    } catch (...) {
    }
    try {
        if (frame.positionIsOurs())
            RememberWindowPosition(state, frame.isNormalState(), frame.position());
    } catch (...) {
    }
    try {
        if (!SaveSettings(state, store))
            qWarning("The settings could not be written to %s", qPrintable(store.fileName()));
    } catch (...) {
        qWarning("The settings could not be written");
    }
}

bool CanViewCurrentFile(const QString &caption, UserInterface &ui)
{
    // Decided by the caption text alone, so it depends on the caption being exactly
    // NoFileCaption().
    if (caption != NoFileCaption())
        return true;
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
        QStringLiteral("No file has been selected, so there is nothing to view.") + SelectFileHint);
    return false;
}

bool CanCreatePage(const AppState &state, UserInterface &ui)
{
    if (state.currentFileName.isEmpty()) {
        ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
            QStringLiteral("No file has been selected, so a Web page cannot be created.")
                + SelectFileHint);
        return false;
    }
    // Text made only of blanks, or shorter than 3 characters such as "ab", counts as empty.
    if (TrimBlanks(state.currentFileText).isEmpty() || state.currentFileText.size() < 3) {
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL VORREL"),
            QStringLiteral("URL file, \"") + state.currentFileName
                + QStringLiteral("\", is empty. Can't create an HTML page."));
        return false;
    }
    return true;
}
