// Does one file operation of the program, for a test that kills it half-way:
//
//   interruptedwork remove <data directory> <subject file name>
//       retires the subject file into REMOVED, as the list window's Remove does;
//   interruptedwork write <file> <bytes> <fill character>
//       replaces the file with that many fill characters through the program's writer.
//
// Prints "go" just before the operation starts, so the test can time its kill from there.

#include "common/appstate.h"
#include "platform/files.h"
#include "scripteduserinterface.h"
#include "subjects/subjectoperations.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    ScriptedUserInterface ui;
    if (args.size() == 4 && args[1] == QLatin1String("remove")) {
        AppState state;
        state.dataDirectory = args[2];
        std::printf("go\n");
        std::fflush(stdout);
        MoveToRemoved(state, ui, state.dataDirectory + args[3]);
    } else if (args.size() == 5 && args[1] == QLatin1String("write")) {
        const QByteArray content(args[3].toLongLong(), args[4].at(0).toLatin1());
        std::printf("go\n");
        std::fflush(stdout);
        Files::WriteFileSafely(args[2], content);
    } else {
        std::fprintf(
            stderr, "usage: interruptedwork remove <data> <name> | write <file> <bytes> <c>\n");
        return 2;
    }
    for (const ScriptedUserInterface::Message &message : ui.messages)
        std::fprintf(stderr, "%s\n", qPrintable(message.text));
    return ui.messages.isEmpty() ? 0 : 1;
}
