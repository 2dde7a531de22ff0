#include "subjects/datadirectory.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "platform/files.h"
#include "subjects/collection.h"
#include "subjects/textfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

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
    const QString found = Files::FindEntry(programDirectory, name);
    if (!found.isEmpty() && Files::DirectoryExists(programDirectory + found))
        return WithSeparator(programDirectory + found);
    try {
        Files::CreateDirectory(programDirectory + name);
    } catch (const VorrelError &) {
        // Something else in the way shows up later, when the folder is used.
    }
    return WithSeparator(programDirectory + name);
}

} // namespace

QString NoFileCaption()
{
    return QStringLiteral("[No file]");
}

QString GoneFileCaption(const QString &name)
{
    return QStringLiteral("[%1 is gone]").arg(name);
}

QString DefaultProgramDirectory()
{
    return WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        + QStringLiteral("Calder Fenn/URL Vorrel 95/");
}

void EnsureDataDirectories(AppState &state)
{
    state.dataDirectory = MakeProgramSubdirectory(state, QStringLiteral("DATA"));
    if (!Files::FindEntry(state.dataDirectory, RemovedFolder).isEmpty())
        return;
    try {
        Files::CreateDirectory(state.dataDirectory + RemovedFolder);
    } catch (const VorrelError &) {
        // Ignored, as every failure here.
    }
}

void RecreateDataDirectory(AppState &state)
{
    state.dataDirectory = MakeProgramSubdirectory(state, QStringLiteral("data"));
}

QString SubjectFilePath(const AppState &state, const QString &name)
{
    // The same mapping as the lookup that finds the file on disk (Files::UpperCaseName).
    return state.dataDirectory + Files::UpperCaseName(name) + QStringLiteral(".URL");
}

namespace {

// StoredPath, with `known`, a path found for the same one before, tried first.
QString FindStoredPath(const AppState &state, const QString &path, const QString &known)
{
    const qsizetype slash = path.lastIndexOf(PathSeparator);
    const QString directory = path.left(slash + 1);
    if (state.dataDirectory.isEmpty() || !directory.startsWith(state.dataDirectory))
        return path;
    // The data directory itself, or its REMOVED folder under any letter case.
    const QString below = directory.mid(state.dataDirectory.size());
    if (!below.isEmpty() && Files::UpperCaseName(below) != RemovedFolder + PathSeparator)
        return path;
    const bool sameFolder = known.size() > directory.size() && known.startsWith(directory)
        && known.indexOf(PathSeparator, directory.size()) < 0;
    const QString name = Files::FindEntry(
        directory, path.mid(slash + 1), sameFolder ? known.mid(directory.size()) : QString());
    return name.isEmpty() ? path : directory + name;
}

} // namespace

QString StoredPath(const AppState &state, const QString &path)
{
    return FindStoredPath(state, path, QString());
}

QString CurrentStoredPath(AppState &state)
{
    const QString stored = FindStoredPath(state, state.currentFileName, state.foundStoredPath);
    // Only a file stored under another letter case is worth remembering: one stored as
    // its name is formed is found by a stat anyway.
    if (stored != state.currentFileName)
        state.foundStoredPath = stored;
    return stored;
}

QString WriteBackPath(AppState &state)
{
    const QString &found = state.loadedFrom;
    const qsizetype slash = found.lastIndexOf(PathSeparator);
    const bool sameFile = slash >= 0 && state.currentFileName.lastIndexOf(PathSeparator) == slash
        && QStringView(found).first(slash) == QStringView(state.currentFileName).first(slash)
        && Files::UpperCaseName(found.mid(slash + 1))
            == Files::UpperCaseName(state.currentFileName.mid(slash + 1));
    if (sameFile && Files::PathExists(found))
        return found;
    return CurrentStoredPath(state);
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

bool CurrentFileIsGone(AppState &state, UserInterface &ui)
{
    SubjectCollection *collection = state.collection;
    if (state.currentFileName.isEmpty() || !collection)
        return false;
    const QString stored = CurrentStoredPath(state);
    if (Files::PathExists(stored)) {
        collection->setGoneFile(QString());
        return false;
    }
    // Gone is what the folder showed before: a file named in the settings that was never
    // there is made, as ever.
    if (collection->goneFile() != state.currentFileName && !collection->sawFile(stored))
        return false;
    collection->setGoneFile(state.currentFileName);
    state.currentFileText.clear();
    state.loadedFrom.clear();
    ui.setMainWindowTitle(GoneFileCaption(BaseName(state.currentFileName)));
    return true;
}

void ShowCurrentFileGone(const AppState &state, UserInterface &ui)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel 95"),
        QStringLiteral("%1 is no longer in the data folder: another program removed or renamed "
                       "it.\r\n\r\nYou can use the \"File...\" button to select a file.")
            .arg(BaseName(state.currentFileName)));
}

void LoadCurrentFile(AppState &state, UserInterface &ui)
{
    if (CurrentFileIsGone(state, ui))
        return;
    auto giveUp = [&] {
        state.currentFileName.clear();
        state.currentFileText.clear();
        ui.setMainWindowTitle(NoFileCaption());
    };
    {
        BusyCursor busy(ui);
        state.loadedFrom = CurrentStoredPath(state);
        const TextFileContent content = ReadTextFile(ui, state.loadedFrom);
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
    // Whatever chose this file, the collection follows it from here on.
    if (state.collection)
        state.collection->currentFileChanged();
}

bool MayChangeOnItsOwn(const AppState &state, UserInterface &ui, const QString &path)
{
    const QString &data = state.dataDirectory;
    if (!data.isEmpty() && path.startsWith(data) && path.size() > data.size()) {
        // Nothing there is no link: what happens to a file that went is the caller's.
        const Files::EntryKind kind = Files::EntryInside(data, path.mid(data.size()));
        if (kind == Files::EntryKind::RegularFile || kind == Files::EntryKind::Missing)
            return true;
    }
    ui.showMessage(UserInterface::Icon::Exclamation, QStringLiteral("URL Vorrel"),
        QStringLiteral("%1 is a link to another file, or no ordinary file of the data folder. "
                       "The program changes such a file only when you edit it yourself: "
                       "nothing was changed in it.")
            .arg(path));
    return false;
}
