#include "subjects/subjectoperations.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/files.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"

#include <algorithm>
#include <utility>

namespace {

const QString ExistsTitle = QStringLiteral("URL Vorrel");
const QString ExistsText = QStringLiteral("File already exists. Please select another file name.");

// A subject name must name one file inside its folder. Blanks alone would give a list
// entry nobody can see; a "*" would be a wildcard wherever a name is looked up by pattern.
void CheckSubjectName(const QString &name)
{
    Files::CheckFileName(name);
    if (TrimBlanks(name).isEmpty() || name.contains(QLatin1Char('*')))
        throw VorrelError(ErrorNumber::BadFileName);
}

// A subject named like a sync tool's conflict copy would be taken for one and merged into
// the subject it names: refused with a word, the dialog's name left as typed.
bool RefuseConflictCopyName(UserInterface &ui, const QString &fileName)
{
    const QString subject = ConflictCopySubject(fileName);
    if (subject.isEmpty())
        return false;
    ui.showMessage(UserInterface::Icon::Exclamation, ExistsTitle,
        QStringLiteral("\"%1\" is named like the second version of %2 that a sync tool keeps "
                       "when two computers change a file at once, and would be merged into "
                       "%2. Please select another file name.")
            .arg(fileName.chopped(4), subject.chopped(4)));
    return true;
}

// The first "<prefix>N<suffix>" that names nothing in `directory` (letter case ignored),
// N from `first`.
QString FreeName(const QString &directory, const QString &prefix, const QString &suffix, int first)
{
    for (int n = first; n < first + 100000; ++n) {
        const QString candidate = prefix + QString::number(n) + suffix;
        if (Files::FindEntry(directory, candidate).isEmpty())
            return candidate;
    }
    throw VorrelError(ErrorNumber::FileAlreadyExists);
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
        if (RefuseConflictCopyName(ui, path.mid(state.dataDirectory.size())))
            return;
        // The very name, letter case ignored: "?" is an ordinary character here.
        if (!Files::FindEntry(state.dataDirectory, path.mid(state.dataDirectory.size()))
                 .isEmpty()) {
            ui.showMessage(UserInterface::Icon::Exclamation, ExistsTitle, ExistsText);
            return;
        }
        Files::CreateEmptyFile(path);
    });
}

void RenameSubjectFile(AppState &state, UserInterface &ui, const QString &path)
{
    const QString stored = StoredPath(state, path);
    if (path.isEmpty() || !Files::FileExists(stored))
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
    if (target == stored)
        return; // the file already carries exactly that name
    if (RefuseConflictCopyName(ui, newName + extension))
        return;
    // Another subject of that name, in any letter case, would be overwritten or hidden.
    // A new letter case of the file's own name is fine.
    QStringList others = Files::MatchingEntries(directory, newName + extension);
    others.removeAll(stored.mid(directory.size()));
    if (!others.isEmpty()) {
        ui.showMessage(UserInterface::Icon::Exclamation, ExistsTitle, ExistsText);
        return;
    }
    trap.run([&] { Files::MoveFile(stored, target); });
    ui.processEvents();
}

void MoveToRemoved(AppState &state, UserInterface &ui, const QString &path)
{
    // The name as it stands on disk: removed files keep their file names unchanged.
    const QString stored = StoredPath(state, path);
    if (path.isEmpty() || !Files::FileExists(stored))
        return;
    FailureTrap trap(ui);
    if (state.dataDirectory.isEmpty()) {
        trap.setPending(ErrorNumber::PathNotFound);
        return;
    }
    QString directory, baseName, extension;
    SplitPath(stored, directory, baseName, extension);

    QString removed = Files::FindEntry(state.dataDirectory, RemovedFolder);
    if (removed.isEmpty() || !Files::DirectoryExists(state.dataDirectory + removed)) {
        // Something else of that name is in the way when the folder cannot be made.
        removed = RemovedFolder;
        if (!trap.run([&] { Files::CreateDirectory(state.dataDirectory + removed); }))
            return;
    }
    const QString removedDirectory = state.dataDirectory + removed + PathSeparator;

    QString name = baseName + extension;
    // An earlier removed file of that name stays; this one takes the next free name.
    if (!Files::FindEntry(removedDirectory, name).isEmpty() && !trap.run([&] {
            name = FreeName(removedDirectory, baseName + QLatin1Char('-'), extension, 2);
        }))
        return;
    trap.run([&] { Files::MoveFile(stored, removedDirectory + name); });
    ui.processEvents();
}

QStringList ListSubjectFiles(const QString &dataDirectory)
{
    QStringList names = Files::ListFiles(dataDirectory, QStringLiteral(".url"));
    // A file called ".url" alone would give an entry without a name. Names that begin
    // with a dot are listed: the program itself makes them when a name begins so.
    names.removeIf([](const QString &file) { return file.size() <= 4; });
    // A sync tool's conflict copy is no subject: its links are merged into its subject.
    names.removeIf([](const QString &file) { return IsConflictCopyName(file); });

    // By the names without ".url", letter case ignored; names equal but for letter case
    // in the order of their stored names.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order
            = QStringView(a).chopped(4).compare(QStringView(b).chopped(4), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QStringList ListSubjectNames(const QString &dataDirectory)
{
    QStringList names = ListSubjectFiles(dataDirectory);
    for (QString &name : names)
        name.chop(4);
    return names;
}
