#include "shell/startup.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/settingsbackend.h"
#include "settings/settings.h"
#include "subjects/datadirectory.h"

#include <QtGlobal>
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
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

// Integer division of two numbers that are first rounded to whole numbers.
double IntegerDivide(double a, double b)
{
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
    const double left = IntegerDivide(screenWidth - boxWidth, 2);
    const double top = IntegerDivide(RoundHalfEven(0.5 * (screenHeight - boxHeight)), 2);
    return QPointF(left, top);
}

QPointF MainWindowPosition(const AppState &state, double screenWidth, double windowWidth)
{
    const double defaultLeft = screenWidth - (windowWidth + CornerInset);
    double left = defaultLeft;
    double top = CornerInset;
    if (!state.windowLeftText.isEmpty()) {
        left = NumericValue(state.windowLeftText);
        if (std::fabs(left) > PositionLimit)
            left = defaultLeft;
    }
    if (!state.windowTopText.isEmpty()) {
        top = NumericValue(state.windowTopText);
        if (std::fabs(top) > PositionLimit)
            top = CornerInset;
    }
    return QPointF(left, top);
}

void RememberWindowPosition(AppState &state, bool normalState, QPointF topLeft)
{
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
    QPointF position;
    trap.run([&] {
        position
            = MainWindowPosition(state, frame.screenSize().width(), frame.windowSize().width());
    });
    trap.run([&] { frame.moveTo(position); });
    trap.run([&] { frame.setTopmost(state.alwaysOnTop != 0); });
    trap.run([&] { frame.show(); });
    if (state.dataDirectory.isEmpty())
        trap.run([&] { EnsureDataDirectories(state); });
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
        frame.closeHelp();
    } catch (...) {
    }
    try {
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
    if (TrimBlanks(state.currentFileText).isEmpty() || state.currentFileText.size() < 3) {
        ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL VORREL"),
            QStringLiteral("URL file, \"") + state.currentFileName
                + QStringLiteral("\", is empty. Can't create an HTML page."));
        return false;
    }
    return true;
}
