#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <functional>

struct AppState;
class SettingsBackend;
class UserInterface;

// The start-up and shutdown rules of the two shell windows, kept apart from the windows
// so that they can be tested without a screen. All geometry is in twips.

// The caption of the main window while no subject file is current.
QString NoFileCaption();

// "Version 1.0T [CD-5]", the about box's version line.
QString VersionText();

// The about box sits centred across the screen, a quarter of the free height from the top.
QPointF AboutBoxPosition(
    double screenWidth, double screenHeight, double boxWidth, double boxHeight);

// Where the main window's frame starts: the stored position (its corner), or the top right
// corner 30 twips in; a stored edge further than 30000 twips out falls back to that corner.
QPointF MainWindowPosition(
    const QString &leftText, const QString &topText, double screenWidth, double windowWidth);

// A window whose title bar (the top `titleHeight` of its frame) would not be on any screen, at
// least half of its width, goes the shortest way into the available area of the nearest
// screen; any other window stays where it is. Gives the frame's new corner.
QPoint TitleBarOnScreen(const QRect &frame, int titleHeight, const QList<QRect> &areas);

// Keeps the window's edges as the position to store, but only while the window is in its
// normal state: a minimised or maximised window leaves the last normal position.
void RememberWindowPosition(AppState &state, bool normalState, QPointF topLeft);

// What start-up and shutdown need of the main window itself.
class MainWindowFrame {
public:
    virtual ~MainWindowFrame() = default;
    // Gives the outer top left (twips) from the screen's size and the window's outer size.
    using Placement = std::function<QPointF(QSizeF screenSize, QSizeF windowSize)>;
    virtual QPointF position() const = 0; // outer top left, twips
    virtual bool isNormalState() const = 0;
    // Moves the window's frame where `place` says, with its title bar on a screen. The frame
    // may be known only once the window is shown; the window is then placed again.
    virtual void placeAt(const Placement &place) = 0;
    virtual void setTopmost(bool on) = 0;
    virtual void show() = 0;
    // False where the window system places windows itself (a Wayland compositor): the
    // position is then neither restored nor remembered, and the stored one stays.
    virtual bool positionIsOurs() const { return true; }
    virtual void closeHelp() = 0;
};

// The main window's start-up: caption, current subject file, position, always on top,
// showing the window and the default data directory. A failing step does not stop the
// others; the last failure is reported at the end, unless it is only a folder that
// exists already.
void StartMainWindow(AppState &state, UserInterface &ui, MainWindowFrame &frame);

// The main window's shutdown, however it is closed: the help window goes, the position
// is remembered and every setting is written. Nothing here keeps the program from ending.
void ShutDownMainWindow(AppState &state, SettingsBackend &store, MainWindowFrame &frame);

// View: refused with a message while the caption says no file is current.
bool CanViewCurrentFile(const QString &caption, UserInterface &ui);

// Create...: refused with a message without a current subject file, or when it holds no
// entries.
bool CanCreatePage(const AppState &state, UserInterface &ui);
