// "vorrel": the small client. A key bound to "vorrel --paste" and the browser's host start
// a process for every request, so those requests are carried out here, with Qt Core and
// the session bus only; every other command line becomes the window program itself
// (vorrel-app), in this same process.

#include "platform/instancelock.h"
#include "shell/browserregistration.h"
#include "shell/commandbus.h"
#include "shell/guiprogram.h"
#include "shell/nativehost.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Where the window program is installed, from this program's folder; the build sets it.
#ifndef VORREL_APP_FROM_BIN
#define VORREL_APP_FROM_BIN "../libexec/vorrel/vorrel-app"
#endif

QString GuiProgram(const QString &ownPath)
{
    return GuiProgramPath(ownPath, QStringLiteral(VORREL_APP_FROM_BIN));
}

// This program's own path, without needing an application object.
QString OwnPath()
{
    char path[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0)
        return {};
    return QFile::decodeName(QByteArray(path, size));
}

// Becomes the window program with the same arguments; returns only when it cannot.
int BecomeGuiProgram(char **argv)
{
    const QString program = GuiProgram(OwnPath());
    if (!program.isEmpty()) {
        const QByteArray path = QFile::encodeName(program);
        ::execv(path.constData(), argv);
    }
    std::fprintf(stderr, "vorrel: cannot start vorrel-app%s%s\n", program.isEmpty() ? "" : ": ",
        program.isEmpty() ? "" : std::strerror(errno));
    return 127;
}

void SetNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Calder Fenn"));
    QCoreApplication::setApplicationName(QStringLiteral("URL Vorrel 95"));
}

int Paste(int argc, char **argv)
{
    // No copy runs: the window program starts and pastes.
    if (!InstanceLock::HeldByAnotherProcess())
        return BecomeGuiProgram(argv);
    PasteHandOver handed;
    {
        QCoreApplication core(argc, argv);
        SetNames();
        handed = HandPasteToRunningCopy();
    }
    switch (handed) {
    case PasteHandOver::Delivered:
        return 0;
    case PasteHandOver::Refused:
        std::fputs("vorrel: URL Vorrel 95 is quitting; paste again once it has ended.\n", stderr);
        return 1;
    case PasteHandOver::NotRunning: // the other copy has just ended: start afresh
    case PasteHandOver::Unreachable: // the window program says why, in a window
        break;
    }
    return BecomeGuiProgram(argv);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments == QStringList{ QStringLiteral("--paste") })
        return Paste(argc, argv);
    const bool registering = arguments == QStringList{ QStringLiteral("--register-browsers") };
    if (registering || arguments == QStringList{ QStringLiteral("--unregister-browsers") }) {
        QCoreApplication core(argc, argv);
        SetNames();
        return RunBrowserRegistration(OwnPath(), !registering);
    }
    const bool named = !arguments.isEmpty() && arguments.constFirst() == u"--native-host";
    if (named || StartedAsNativeHost(arguments)) {
        QCoreApplication core(argc, argv);
        SetNames();
        return RunNativeHost(named ? arguments.mid(1) : arguments, GuiProgram(OwnPath()));
    }
    return BecomeGuiProgram(argv);
}
