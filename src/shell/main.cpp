#include "platform/instancelock.h"
#include "shell/commandline.h"
#include "shell/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

void SetNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Calder Fenn"));
    QCoreApplication::setApplicationName(QStringLiteral("URL Vorrel 95"));
}

// Prints what the command line asked for, or its error; the exit status.
int Answer(const CommandLine &command)
{
    const QByteArray text = command.output.toLocal8Bit();
    FILE *out = command.action == CommandLine::Action::Error ? stderr : stdout;
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    return command.action == CommandLine::Action::Error ? 2 : 0;
}

// A core application, one call on the session bus, done.
PasteHandOver HandOverPaste(int &argc, char **argv)
{
    QCoreApplication core(argc, argv);
    SetNames();
    const PasteHandOver handed = HandPasteToRunningCopy();
    if (handed == PasteHandOver::Refused) {
        std::fputs("vorrel: URL Vorrel 95 is quitting; paste again once it has ended.\n", stderr);
        std::fflush(stderr);
    }
    return handed;
}

} // namespace

// "vorrel-app": the window program. The small client `vorrel` (client.cpp) becomes this
// program, same process and arguments, for every command line it does not carry out itself.
int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Help and the version are answered without reaching for the display.
    if (AsksForHelpOrVersion(arguments)) {
        QCoreApplication core(argc, argv);
        SetNames();
        return Answer(ParseCommandLine(arguments));
    }
    // "vorrel --paste" to a running copy needs no window system; without a running copy
    // this one starts and pastes.
    if (ParseCommandLine(arguments).action == CommandLine::Action::Paste
        && InstanceLock::HeldByAnotherProcess()) {
        switch (HandOverPaste(argc, argv)) {
        case PasteHandOver::Delivered:
            return 0;
        case PasteHandOver::Refused:
            return 1;
        case PasteHandOver::NotRunning:
            // The other copy has just ended. A process that has had one application
            // object does not serve the session bus from a second one: start afresh.
            ::execv("/proc/self/exe", argv);
            break;
        case PasteHandOver::Unreachable: // the program says why, in a window
            break;
        }
    }

    // X11 through XWayland where both are there, unless the user chose. Given as an
    // argument, not in the environment: programs this one starts (the browser) get the
    // environment the program was given.
    const QByteArray platform = PlatformToChoose(
        arguments, qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
    static char platformOption[] = "-platform";
    std::vector<char *> qtArguments(argv, argv + argc);
    if (!platform.isEmpty()) {
        static QByteArray platformValue;
        platformValue = platform;
        qtArguments.push_back(platformOption);
        qtArguments.push_back(platformValue.data());
    }
    qtArguments.push_back(nullptr);
    int qtArgc = int(qtArguments.size()) - 1;

    QApplication app(qtArgc, qtArguments.data());
    SetNames();
    // The window system's own options (-platform, -display, ...) are gone from here.
    const CommandLine command = ParseCommandLine(QCoreApplication::arguments());
    switch (command.action) {
    case CommandLine::Action::Start:
    case CommandLine::Action::Paste:
    case CommandLine::Action::ForBrowser:
        return RunProgram(app, command.action == CommandLine::Action::Paste,
            command.action == CommandLine::Action::ForBrowser);
    case CommandLine::Action::RegisterBrowsers:
    case CommandLine::Action::UnregisterBrowsers:
    case CommandLine::Action::NativeHost:
        // The small client carries these out, when given alone.
        std::fputs("vorrel: give --register-browsers, --unregister-browsers and "
                   "--native-host alone.\n",
            stderr);
        return 2;
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
    case CommandLine::Action::Error:
        break;
    }
    return Answer(command);
}
