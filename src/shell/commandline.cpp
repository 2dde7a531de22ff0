/*
 * Turns the program's arguments into one CommandLine action, plus any text to print, with a parser
 * that each call describes afresh. ParseCommandLine lets --native-host win over all but help and
 * version, then reports a stray argument as an error, then takes the first option set in a fixed
 * order, leaving Start when none is. AsksForHelpOrVersion and PlatformToChoose scan the raw
 * arguments without a parser, so they can run before any application object exists.
 */
#include "shell/commandline.h"

#include "shell/startup.h"

#include <QCommandLineParser>

namespace {

const QString PasteOption = QStringLiteral("paste");
const QString RegisterOption = QStringLiteral("register-browsers");
const QString UnregisterOption = QStringLiteral("unregister-browsers");
const QString NativeHostOption = QStringLiteral("native-host");
const QString ForBrowserOption = QStringLiteral("for-browser");

void DescribeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "URL Vorrel 95: files web addresses from the clipboard into subject files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(PasteOption,
        QStringLiteral("Paste the clipboard's URL into the running program (starting it "
                       "first when it is not running).")));
    parser.addOption(QCommandLineOption(RegisterOption,
        QStringLiteral("Let Chromium, Google Chrome, Brave, Vivaldi and Firefox reach this "
                       "program from its browser extension (for this user).")));
    parser.addOption(
        QCommandLineOption(UnregisterOption, QStringLiteral("Undo --register-browsers.")));
    parser.addOption(QCommandLineOption(NativeHostOption,
        QStringLiteral("Answer the browser extension on standard input and output (the "
                       "browser starts the program this way itself).")));
    // How the browser's host starts the program when no copy runs: no splash, no paste.
    QCommandLineOption forBrowser(ForBrowserOption, QStringLiteral("Start for the browser."));
    // Hidden from --help but still parsed, so the host's --for-browser is not an unknown option.
    forBrowser.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(forBrowser);
}

QString ProgramName(const QStringList &arguments)
{
    // The usage line names the program as the user called it, without its folder.
    const QString called = arguments.isEmpty() ? QString() : arguments.constFirst();
    // Keeps the text after the last slash: "/usr/bin/vorrel" gives "vorrel". No arguments, or a
    // path ending in '/', gives an empty name, hence the fallback.
    const QString name = called.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? QStringLiteral("vorrel") : name;
}

QString Usage(QCommandLineParser &parser, const QStringList &arguments)
{
    QString help = parser.helpText();
    // Qt names the program by the path it was started with; the name alone reads better.
    const qsizetype end = help.indexOf(QLatin1Char('\n'));
    const QString usage
        = QStringLiteral("Usage: ") + ProgramName(arguments) + QStringLiteral(" [options]");
    // Only Qt's first line is rewritten, and only when it starts "Usage: " with text before the
    // newline: "Usage: /opt/x/vorrel-app [options]" becomes "Usage: vorrel-app [options]". Any
    // other help text is returned unchanged.
    if (help.startsWith(QStringLiteral("Usage: ")) && end > 0)
        help.replace(0, end, usage);
    return help;
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    DescribeOptions(parser);
    CommandLine result;
    // parse, unlike process, does not end the process on a bad option, so the caller gets an Error
    // with the message and the usage.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.output = ProgramName(arguments) + QStringLiteral(": ") + parser.errorText()
            + QLatin1Char('\n') + Usage(parser, arguments);
        return result;
    }
    // Checked before the positional arguments: the extension name the browser adds after the
    // option would otherwise be an unexpected argument.
    if (parser.isSet(NativeHostOption) && !parser.isSet(QStringLiteral("help"))
        && !parser.isSet(QStringLiteral("version"))) {
        // The browser names the extension that asks after the option.
        result.action = CommandLine::Action::NativeHost;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.output = ProgramName(arguments) + QStringLiteral(": Unexpected argument '")
            + parser.positionalArguments().constFirst() + QStringLiteral("'.\n")
            + Usage(parser, arguments);
    } else if (parser.isSet(QStringLiteral("help"))) {
        result.action = CommandLine::Action::Help;
        result.output = Usage(parser, arguments);
    } else if (parser.isSet(QStringLiteral("version"))) {
        result.action = CommandLine::Action::Version;
        // Keeps everything after the first space of VersionText.
        result.output = QStringLiteral("URL Vorrel 95 ")
            + VersionText().section(QLatin1Char(' '), 1) + QLatin1Char('\n');
    } else if (parser.isSet(PasteOption)) {
        result.action = CommandLine::Action::Paste;
    } else if (parser.isSet(ForBrowserOption)) {
        result.action = CommandLine::Action::ForBrowser;
    } else if (parser.isSet(RegisterOption)) {
        result.action = CommandLine::Action::RegisterBrowsers;
    } else if (parser.isSet(UnregisterOption)) {
        result.action = CommandLine::Action::UnregisterBrowsers;
    }
    return result;
}

bool AsksForHelpOrVersion(const QStringList &arguments)
{
    // Starts at 1 to skip the program's name; after "--" every argument is positional, so a
    // "--help" there asks for nothing.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--")
            break;
        if (argument == u"-h" || argument == u"--help" || argument == u"-?"
            || argument == u"--help-all" || argument == u"-v" || argument == u"--version")
            return true;
    }
    return false;
}

QByteArray PlatformToChoose(const QStringList &arguments, const QByteArray &qpaPlatform,
    const QByteArray &waylandDisplay, const QByteArray &display)
{
    // No choice when the user set QT_QPA_PLATFORM or when either display is missing.
    if (!qpaPlatform.isEmpty() || waylandDisplay.isEmpty() || display.isEmpty())
        return {};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Qt reads "-platform" and "--platform" alike.
        if (argument == u"-platform" || argument == u"--platform")
            return {};
    }
    // Qt tries the listed platforms in order, so Wayland is used only when xcb cannot start.
    return QByteArrayLiteral("xcb;wayland");
}

bool OnNativeWayland(const QString &platformName)
{
    // A prefix, so every platform name beginning "wayland", such as "wayland-egl", counts.
    return platformName.startsWith(QLatin1String("wayland"));
}
