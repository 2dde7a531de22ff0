#include "shell/commandline.h"
#include "shell/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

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

} // namespace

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

    QApplication app(argc, argv);
    SetNames();
    // The window system's own options (-platform, -display, ...) are gone from here.
    const CommandLine command = ParseCommandLine(QCoreApplication::arguments());
    if (command.action != CommandLine::Action::Start
        && command.action != CommandLine::Action::Paste)
        return Answer(command);
    return RunProgram(app, command.action == CommandLine::Action::Paste);
}
