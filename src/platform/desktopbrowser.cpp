#include "platform/desktopbrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

// xdg-settings is a shell script that may ask the desktop; a stuck one must not hold the
// dialog for long.
constexpr int XdgSettingsTimeoutMs = 5000;
// A desktop file name is short; anything longer is no answer.
constexpr qsizetype MaxAnswerLength = 255;
// Desktop entries are small; a huge file is not read whole.
constexpr qint64 MaxDesktopFileLength = 1024 * 1024;

QString ExecutableFile(const QString &path)
{
    return QFileInfo(path).isAbsolute() && IsProgramFile(path) ? path : QString();
}

// A program named on a command line: an absolute path as it is, a bare name looked up
// in PATH. A relative path with a folder in it is refused: it would depend on where the
// program happens to run.
QString ResolveProgram(const QString &program)
{
    if (program.startsWith(QLatin1Char('/')))
        return ExecutableFile(program);
    if (program.isEmpty() || program.contains(QLatin1Char('/')))
        return QString();
    return ExecutableFile(QStandardPaths::findExecutable(program));
}

// The desktop file name xdg-settings answers, e.g. "firefox-esr.desktop"; empty when it
// is missing, fails, takes too long or answers something that is no such name.
QString DefaultBrowserEntry()
{
    const QString xdgSettings = ResolveProgram(QStringLiteral("xdg-settings"));
    if (xdgSettings.isEmpty())
        return QString();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(xdgSettings, { QStringLiteral("get"), QStringLiteral("default-web-browser") });
    if (!process.waitForFinished(XdgSettingsTimeoutMs)) {
        process.kill();
        process.waitForFinished(XdgSettingsTimeoutMs);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    const QString answer
        = QString::fromLocal8Bit(process.readAllStandardOutput().left(MaxAnswerLength + 1))
              .trimmed();
    // Only a plain file name: never a path that leads out of the applications folders.
    if (answer.size() > MaxAnswerLength || !answer.endsWith(QLatin1String(".desktop"))
        || answer.contains(QLatin1Char('/')) || answer.startsWith(QLatin1Char('.')))
        return QString();
    for (const QChar c : answer) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return answer;
}

// The Exec value of the [Desktop Entry] group of a desktop file.
QString DesktopEntryExec(const QString &path)
{
    QFile file(path);
    if (file.size() > MaxDesktopFileLength || !file.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool inEntry = false;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Exec"))
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

// A value's general escapes: \s, \n, \t, \r and \\.
QString UnescapeValue(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            result += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            result += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            result += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            result += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            result += QLatin1Char('\\');
        else
            result.append(QLatin1Char('\\')).append(next);
    }
    return result;
}

// The arguments of an Exec command line: split at blanks, double quotes around an
// argument with "\" escaping the next character inside them. False when quotes are
// unbalanced.
bool SplitExec(const QString &command, QStringList &arguments)
{
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < command.size())
                current += command.at(++i);
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return false;
    if (inArgument)
        arguments.append(current);
    return true;
}

bool IsFieldCode(const QString &argument)
{
    return argument.size() == 2 && argument.at(0) == QLatin1Char('%')
        && QStringLiteral("fFuUdDnNickvm").contains(argument.at(1));
}

} // namespace

bool IsProgramFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString ExecProgram(const QString &execValue)
{
    QStringList arguments;
    if (!SplitExec(UnescapeValue(execValue), arguments) || arguments.isEmpty())
        return QString();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Anything beyond the URL's place would be lost when the program is started with
        // the URL alone.
        if (!IsFieldCode(arguments.at(i)))
            return QString();
    }
    return arguments.constFirst();
}

QString DesktopDefaultBrowser()
{
    const QString entry = DefaultBrowserEntry();
    if (!entry.isEmpty()) {
        const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
        if (!file.isEmpty()) {
            const QString program = ResolveProgram(ExecProgram(DesktopEntryExec(file)));
            if (!program.isEmpty())
                return program;
        }
    }
    return ResolveProgram(QStringLiteral("xdg-open"));
}
