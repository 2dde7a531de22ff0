#include "subjects/filelist.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectoperations.h"

#include <algorithm>

namespace {

const QString Title = QStringLiteral("URL Vorrel");

// The current subject file stays where it is: renaming or removing it would leave the
// program holding a file that is gone. Says so and answers true for that file.
bool RefuseCurrentFile(
    const AppState &state, UserInterface &ui, const QString &path, const QString &message)
{
    // The file the current subject is read from, whatever the letter case of either name.
    if (path != state.currentFileName
        && (state.currentFileName.isEmpty()
            || StoredPath(state, path) != StoredPath(state, state.currentFileName)))
        return false;
    ui.showMessage(UserInterface::Icon::Information, Title, message);
    return true;
}

// The data directory the list is read from, made again when it is unset or gone. False
// (with the failure pending) when there is none.
bool FindListedDirectory(AppState &state, FailureTrap &trap)
{
    if (state.dataDirectory.isEmpty())
        RecreateDataDirectory(state);
    if (!Files::DirectoryExists(state.dataDirectory)) {
        // Deleted while we ran, or a setting naming a folder that is gone.
        RecreateDataDirectory(state);
        if (!Files::DirectoryExists(state.dataDirectory)) {
            trap.setPending(ErrorNumber::PathNotFound);
            return false;
        }
    }
    return true;
}

} // namespace

QStringList ReadFileList(AppState &state, FailureTrap &trap)
{
    if (!FindListedDirectory(state, trap))
        return {};
    QStringList names;
    trap.run([&] { names = ListSubjectNames(state.dataDirectory); });
    return names;
}

QStringList ReadListedFiles(AppState &state, FailureTrap &trap)
{
    if (!FindListedDirectory(state, trap))
        return {};
    QStringList files;
    trap.run([&] { files = ListSubjectFiles(state.dataDirectory); });
    return files;
}

QString ListedFilePath(const AppState &state, const QString &storedFile)
{
    const QString stored = state.dataDirectory + storedFile;
    const QString formed
        = SubjectFilePath(state, storedFile.chopped(std::min<qsizetype>(4, storedFile.size())));
    return StoredPath(state, formed) == stored ? formed : stored;
}

void UseListedFile(AppState &state, UserInterface &ui, const QString &storedFile)
{
    state.currentFileName = ListedFilePath(state, storedFile);
    LoadCurrentFile(state, ui);
}

void UseSubjectFile(AppState &state, UserInterface &ui, const QString &name)
{
    state.currentFileName = SubjectFilePath(state, name);
    LoadCurrentFile(state, ui);
}

bool AddNewSubjectFile(AppState &state, UserInterface &ui)
{
    CreateSubjectFile(state, ui);
    return !state.dialogFileName.isEmpty();
}

bool CopyFileIntoDataDirectory(AppState &state, UserInterface &ui, FailureTrap &trap)
{
    const QString chosen = AskOpenFileName(
        ui, QStringLiteral("Select a URL file"), QStringLiteral("URL Files (*.url)|*.url"));
    if (chosen.isEmpty())
        return false;
    QString directory, baseName, extension;
    SplitPath(chosen, directory, baseName, extension);
    // The file's own name, letter case kept. (Base name plus extension, except that a
    // name without a dot gets none added.)
    const QString name = chosen.mid(directory.size());
    if (state.dataDirectory.isEmpty()) {
        trap.setPending(ErrorNumber::PathNotFound);
        return true;
    }
    // The chosen file is taken exactly as given; only the data directory ignores case.
    if (!Files::FindEntry(state.dataDirectory, name).isEmpty()) {
        ui.showMessage(UserInterface::Icon::Exclamation, Title,
            QStringLiteral("That file name already exists in the data directory. "
                           "Please rename the existing file, or select another file."));
        return false;
    }
    trap.run([&] { Files::CopyFile(chosen, state.dataDirectory + name); });
    ui.processEvents();
    return true;
}

bool RenameListedFile(AppState &state, UserInterface &ui, const QString &storedFile)
{
    const QString path = ListedFilePath(state, storedFile);
    if (RefuseCurrentFile(state, ui, path,
            QStringLiteral("The file you want to rename is in use and cannot be "
                           "renamed at this time.")))
        return false;
    RenameSubjectFile(state, ui, path);
    return true;
}

bool RemoveListedFile(AppState &state, UserInterface &ui, const QString &storedFile)
{
    const QString path = ListedFilePath(state, storedFile);
    // The entry as shown in the list.
    const QString name = storedFile.chopped(std::min<qsizetype>(4, storedFile.size()));
    if (RefuseCurrentFile(state, ui, path,
            QStringLiteral("The file you want to remove is in use and cannot be "
                           "removed.")))
        return false;
    const QString question = QStringLiteral("The selected file, \"") + name
        + QStringLiteral("\", will not be deleted.  It will be moved to "
                         "the directory, \"")
        + state.dataDirectory + RemovedFolder
        + QStringLiteral("\", and it will no longer appear on the list.");
    if (ui.showMessage(UserInterface::Icon::Information, Title, question,
            UserInterface::Buttons::OkCancel, UserInterface::Answer::Ok)
        != UserInterface::Answer::Ok)
        return false;
    MoveToRemoved(state, ui, path);
    return true;
}
