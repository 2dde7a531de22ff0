#pragma once

#include "shell/commandbus.h"

#include <QString>
#include <QStringList>

// The program's command line: no argument starts it as always; --paste asks the running
// copy (or a new one, once it has started) to paste; --help and --version answer and end.
// The browser options are carried out by the small client (shell/client.cpp), which hands
// every other command line on to the program.
struct CommandLine {
    enum class Action {
        Start,
        Paste,
        Help,
        Version,
        Error,
        RegisterBrowsers,
        UnregisterBrowsers,
        NativeHost,
        ForBrowser, // started by the browser's host: no splash, no paste
    };
    Action action = Action::Start;
    // What to print for Help, Version and Error (the error line, then the usage).
    QString output;
};

// Takes the arguments as the program got them, the program's own name first.
CommandLine ParseCommandLine(const QStringList &arguments);

// Whether the arguments ask only for help or the version, which need no display.
bool AsksForHelpOrVersion(const QStringList &arguments);

// The window system to run on, when the program chooses it: "xcb" (X11, through XWayland)
// when the session offers both a Wayland and an X display and the user chose none, with
// Wayland itself as the fallback should the X display not answer. Empty when the user's
// own choice (QT_QPA_PLATFORM, -platform) stands or there is nothing to choose. A Wayland
// compositor neither lets a window place itself nor keeps it on top; an X display does.
QByteArray PlatformToChoose(const QStringList &arguments, const QByteArray &qpaPlatform,
    const QByteArray &waylandDisplay, const QByteArray &display);

// Whether the program runs natively on Wayland, where the compositor places its windows.
bool OnNativeWayland(const QString &platformName);
