#include "subjects/subjectoperations.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"

#include <algorithm>

namespace {

const QString ExistsTitle = QStringLiteral("URL Vorrel");
const QString ExistsText = QStringLiteral("File already exists. Please select another file name.");
const QString RemovedFolder = QStringLiteral("REMOVED");

// A subject name must name one file inside its folder. Blanks alone would give a list
// entry nobody can see.
void CheckSubjectName(const QString &name)
{
    Files::CheckFileName(name);
    if (TrimBlanks(name).isEmpty())
        throw VorrelError(ErrorNumber::BadFileName);
}

// The first "<prefix>N<suffix>" in `directory`, N from `first`, that names nothing there
// (letter case ignored).
QString FreeName(const QString &directory, const QString &prefix, const QString &suffix, int first)
{
    for (int n = first; n < first + 100000; ++n) {
        const QString candidate = directory + prefix + QString::number(n) + suffix;
        if (!Files::PathExists(candidate))
            return candidate;
    }
    throw VorrelError(ErrorNumber::FileAlreadyExists);
}

// Gives an existing file a name that differs from its own only in letter case. Lookups
// ignore case, so a plain copy would land on the file itself and the delete would then
// take the only copy: go through a spare copy under another name instead.
void ChangeLetterCase(UserInterface &ui, FailureTrap &trap, const QString &stored,
    const QString &target, const QString &directory)
{
    QString spare;
    if (!trap.run([&] {
            spare = FreeName(directory, QStringLiteral("~rename"), QStringLiteral(".tmp"), 1);
            Files::CopyFile(stored, spare);
        }))
        return; // nothing changed
    ui.processEvents();
    if (!trap.run([&] { Files::RemoveFile(stored); })) {
        FailureTrap quiet(ui);
        quiet.run([&] { Files::RemoveFile(spare); });
        quiet.clear();
        return; // the file is still there under its old name
    }
    if (!trap.run([&] { Files::CopyFile(spare, target); })) {
        // Put it back under its old name; if even that fails the content stays in the
        // spare copy, which is then left in place.
        FailureTrap quiet(ui);
        if (quiet.run([&] { Files::CopyFile(spare, stored); }))
            quiet.run([&] { Files::RemoveFile(spare); });
        quiet.clear();
        return;
    }
    trap.run([&] { Files::RemoveFile(spare); });
}

} // namespace

void CreateSubjectFile(AppState &state, UserInterface &ui)
{
    state.dialogFileName.clear();
    ui.askName(UserInterface::NameDialog::NewFile, state.dialogFileName);
    // Taken as typed: blanks around the name stay part of it.
    const QString name = state.dialogFileName;
    if (name.isEmpty())
        return;

    FailureTrap trap(ui);
    trap.run([&] {
        CheckSubjectName(name);
        // Without a data directory the path would be relative to wherever we run.
        if (state.dataDirectory.isEmpty())
            throw VorrelError(ErrorNumber::PathNotFound);
        const QString path = SubjectFilePath(state, name);
        // The very name, letter case ignored: "*" and "?" are ordinary characters here.
        if (Files::PathExists(path)) {
            ui.showMessage(UserInterface::Icon::Exclamation, ExistsTitle, ExistsText);
            return;
        }
        Files::CreateEmptyFile(path);
    });
}

void RenameSubjectFile(AppState &state, UserInterface &ui, const QString &path)
{
    if (path.isEmpty() || !Files::FileExists(path))
        return;
    QString directory, baseName, extension;
    SplitPath(path, directory, baseName, extension);

    state.dialogFileName = baseName;
    ui.askName(UserInterface::NameDialog::Rename, state.dialogFileName);
    state.dialogFileName = TrimBlanks(state.dialogFileName).toString();
    const QString newName = state.dialogFileName;
    if (newName.isEmpty() || newName == baseName)
        return;

    FailureTrap trap(ui);
    if (!trap.run([&] { CheckSubjectName(newName); }))
        return;
    const QString target = directory + newName + extension;
    const QString stored = Files::FindPath(path);

    if (Files::PathExists(target)) {
        const QString found = Files::FindPath(target);
        if (found != stored) {
            // Another subject has that name: copying over it would destroy it.
            ui.showMessage(UserInterface::Icon::Exclamation, ExistsTitle, ExistsText);
            return;
        }
        if (found != target)
            ChangeLetterCase(ui, trap, stored, target, directory);
        // else the file already carries exactly that name
        return;
    }

    if (!trap.run([&] { Files::CopyFile(stored, target); }))
        return; // the old file is untouched
    ui.processEvents();
    trap.run([&] { Files::RemoveFile(stored); });
}

void MoveToRemoved(AppState &state, UserInterface &ui, const QString &path)
{
    if (path.isEmpty() || !Files::FileExists(path))
        return;
    FailureTrap trap(ui);
    if (state.dataDirectory.isEmpty()) {
        trap.setPending(ErrorNumber::PathNotFound);
        return;
    }
    // The name as it stands on disk: removed files keep their file names unchanged.
    const QString stored = Files::FindPath(path);
    QString directory, baseName, extension;
    SplitPath(stored, directory, baseName, extension);

    const QString removed = state.dataDirectory + RemovedFolder;
    if (!Files::DirectoryExists(removed)) {
        // Something else of that name is in the way when the folder cannot be made.
        if (!trap.run([&] { Files::CreateDirectory(removed); }))
            return;
    }
    const QString removedDirectory = Files::FindPath(removed) + PathSeparator;

    QString target = removedDirectory + baseName + extension;
    // An earlier removed file of that name stays; this one takes the next free name.
    if (Files::PathExists(target) && !trap.run([&] {
            target = FreeName(removedDirectory, baseName + QLatin1Char('-'), extension, 2);
        }))
        return;
    if (!trap.run([&] { Files::CopyFile(stored, target); }))
        return; // the file stays where it was
    ui.processEvents();
    trap.run([&] { Files::RemoveFile(stored); });
}

QStringList ListSubjectNames(const QString &dataDirectory)
{
    QStringList names;
    const QStringList files = Files::ListFiles(dataDirectory, QStringLiteral(".url"));
    for (const QString &file : files) {
        // A file called ".url" alone would give an entry without a name. Names that begin
        // with a dot are listed: the program itself makes them when a name begins so.
        if (file.size() <= 4)
            continue;
        names.append(file.left(file.size() - 4));
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}
