#include "subjects/datadirectory.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/files.h"
#include "subjects/textfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString NoFileTitle = QStringLiteral("[No file]");

QString WithSeparator(QString path)
{
    if (!path.endsWith(PathSeparator))
        path.append(PathSeparator);
    return path;
}

// Creates `name` in the program directory, or takes the folder that is there under any
// letter case; returns the folder's path with its separator. Failures are the caller's.
QString MakeProgramSubdirectory(const AppState &state, const QString &name)
{
    const QString programDirectory = WithSeparator(state.programDirectory);
    // On a first start the per-user folder itself does not exist yet.
    QDir().mkpath(programDirectory);
    QString folder = programDirectory + name;
    try {
        Files::CreateDirectory(folder);
    } catch (const VorrelError &) {
        // An existing folder (error 75) is what we want; anything else shows up later,
        // when the folder is used.
    }
    const QString found = Files::FindPath(folder);
    if (QFileInfo(found).isDir())
        folder = found;
    return WithSeparator(folder);
}

} // namespace

QString DefaultProgramDirectory()
{
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
           + QStringLiteral("Calder Fenn/URL Vorrel 95/");
}

void EnsureDataDirectories(AppState &state)
{
    state.dataDirectory = MakeProgramSubdirectory(state, QStringLiteral("DATA"));
    try {
        Files::CreateDirectory(state.dataDirectory + QStringLiteral("REMOVED"));
    } catch (const VorrelError &) {
        // Ignored, as every failure here: an existing REMOVED is the usual case.
    }
}

void RecreateDataDirectory(AppState &state)
{
    state.dataDirectory = MakeProgramSubdirectory(state, QStringLiteral("data"));
}

QString SubjectFilePath(const AppState &state, const QString &name)
{
    // Character by character: a full upper-casing turns "ß" into "SS", a name the
    // case-insensitive lookup could then never match to the file on disk.
    QString upper = name;
    for (QChar &c : upper)
        c = c.toUpper();
    return state.dataDirectory + upper + QStringLiteral(".URL");
}

QString NormaliseFileText(const QString &text)
{
    QStringView result = TrimBlanks(text);
    if (result.startsWith(CrLf))
        result = result.sliced(2);
    // Trailing line breaks and the blanks before each, found from the end in one pass:
    // chopping and trimming a copy per line break made a file of many empty lines slow.
    qsizetype end = result.size();
    while (end >= 2 && result.at(end - 2) == QLatin1Char('\r')
        && result.at(end - 1) == QLatin1Char('\n')) {
        end -= 2;
        while (end > 0 && result.at(end - 1) == QLatin1Char(' '))
            --end;
    }
    return TrimBlanks(result.first(end)).toString() + CrLf;
}

void LoadCurrentFile(AppState &state, UserInterface &ui)
{
    auto giveUp = [&] {
        state.currentFileName.clear();
        state.currentFileText.clear();
        ui.setMainWindowTitle(NoFileTitle);
    };
    {
        BusyCursor busy(ui);
        const TextFileContent content = ReadTextFile(ui, state.currentFileName);
        if (!content.complete) {
            giveUp();
            return;
        }
        FailureTrap trap(ui);
        if (!trap.run([&] { state.currentFileText = NormaliseFileText(content.text); })) {
            trap.reportPending();
            giveUp();
            return;
        }
    }
    ui.setMainWindowTitle(BaseName(state.currentFileName));
    ui.enableViewButton();
}
