#include "capture/takeback.h"

#include "capture/capturesteps.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "common/userinterface.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/collection.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/textfiles.h"

#include <QFileInfo>

namespace {

void ShowNoLongerThere(UserInterface &ui, const QString &filePath, bool gone = false)
{
    ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel"),
        gone ? QStringLiteral("%1 is no longer in the data folder: another program removed or "
                              "renamed it, so there is nothing to take back.")
                   .arg(BaseName(filePath))
             : QStringLiteral("The entry filed last is no longer in %1, so there is nothing to "
                              "take back.")
                   .arg(BaseName(filePath)));
}

// The subject file's text as loading reads it; nothing, after telling the user, when it
// is gone (it is never made again here) or cannot be read.
std::optional<QString> ReadTakeBackFile(UserInterface &ui, const QString &path, bool &gone)
{
    gone = !QFileInfo(path).isFile();
    if (gone)
        return std::nullopt;
    const TextFileContent content = ReadTextFileToShow(ui, path);
    if (!content.complete)
        return std::nullopt;
    return content.text;
}

// The text to write back without the line: the writer ends it with a line break of its
// own.
QString WithoutFinalBreak(QString text)
{
    if (text.endsWith(CrLf))
        text.chop(2);
    return text;
}

// The capture journal must not file the entry there again.
void TakenBackFrom(const AppState &state, const QString &path, const QString &entryLine)
{
    if (state.collection)
        state.collection->captureTakenBack(path, entryLine);
}

} // namespace

bool CanTakeBackCapture(const AppState &state)
{
    return !state.lastCapture.filePath.isEmpty();
}

std::optional<QString> TextWithoutEntry(const QString &fileText, const QString &entryLine)
{
    const QString wanted = entryLine + CrLf;
    for (qsizetype at = fileText.lastIndexOf(wanted); at >= 0;
         at = at == 0 ? -1 : fileText.lastIndexOf(wanted, at - 1)) {
        // A whole line: at the start of the text or after a line break.
        if (at == 0 || fileText.at(at - 1) == QLatin1Char('\n')
            || fileText.at(at - 1) == QLatin1Char('\r'))
            return QString(fileText).remove(at, wanted.size());
    }
    return std::nullopt;
}

bool TakeBackLastCapture(AppState &state, UserInterface &ui)
{
    if (!CanTakeBackCapture(state))
        return false;
    const AppState::FiledCapture filed = state.lastCapture;
    const QString path = StoredPath(state, filed.filePath);
    // Taking back changes the file on the program's own: never through a link.
    if (!MayChangeOnItsOwn(state, ui, path))
        return false;
    bool gone = false;
    const std::optional<QString> text = ReadTakeBackFile(ui, path, gone);
    if (!text && !gone)
        return false;
    if (!text || !TextWithoutEntry(*text, filed.entryLine)) {
        state.lastCapture = {};
        ShowNoLongerThere(ui, filed.filePath, gone);
        return false;
    }
    state.captureUrl = filed.url;
    state.captureText = filed.text;
    return true;
}

bool MoveTakenBackCapture(AppState &state, UserInterface &ui, const AppState::FiledCapture &from)
{
    const QString oldPath = StoredPath(state, from.filePath);
    // Into the file it came from: the old line out and the new one in, in one write. The
    // dialog's OK has just loaded that file afresh.
    if (!state.currentFileName.isEmpty() && WriteBackPath(state) == oldPath) {
        const QString loaded = state.currentFileText;
        if (const std::optional<QString> rest = TextWithoutEntry(loaded, from.entryLine))
            state.currentFileText = NormaliseFileText(*rest);
        if (FileCapture(state, ui)) {
            TakenBackFrom(state, oldPath, from.entryLine);
            return true;
        }
        state.currentFileText = loaded;
        return false;
    }
    // Elsewhere: filed first, so that the entry is never in no file at all.
    if (!FileCapture(state, ui))
        return false;
    bool gone = false;
    const std::optional<QString> text = ReadTakeBackFile(ui, oldPath, gone);
    if (!text) {
        if (gone)
            ShowNoLongerThere(ui, from.filePath, true);
        return true;
    }
    const std::optional<QString> rest = TextWithoutEntry(*text, from.entryLine);
    if (!rest) {
        ShowNoLongerThere(ui, from.filePath);
        return true;
    }
    FailureTrap trap(ui);
    if (trap.run([&] {
            WriteTextFileOrThrow(
                oldPath, WithoutFinalBreak(*rest), SubjectFileEncoding, Files::Links::Refuse);
        }))
        TakenBackFrom(state, oldPath, from.entryLine);
    return true;
}
