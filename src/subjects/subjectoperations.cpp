#include "subjects/subjectoperations.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/files.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A subject name's sort key: the name case-folded, each UTF-16 unit written as UTF-8 on
// its own, so that keys compared as bytes keep the order of the folded names compared
// unit by unit. No key holds a zero byte. Plain ASCII names, nearly all of them, are
// folded on the spot.
void MakeSortKey(QStringView name, std::string &key)
{
    key.clear();
    const bool ascii
        = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const QString folded = ascii ? name.toString() : name.toString().toCaseFolded();
    for (const QChar c : folded) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            key += char(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
        } else if (unit < 0x800) {
            key += char(0xC0 | (unit >> 6));
            key += char(0x80 | (unit & 0x3F));
        } else {
            key += char(0xE0 | (unit >> 12));
            key += char(0x80 | ((unit >> 6) & 0x3F));
            key += char(0x80 | (unit & 0x3F));
        }
    }
}

// A name's place in the sort: the first 16 bytes of its key as two numbers (zero bytes
// after a shorter key, which then sorts first, as it should), the rest of the key in a
// buffer shared by all, and the name's index. Most comparisons end at the numbers,
// without a look at the buffer or the names.
struct SortEntry {
    quint64 head[2];
    quint32 restStart;
    quint32 restLength;
    quint32 name;
};

// Eight bytes of a key from `from` on as one number, the first the highest; zero bytes
// past the key's end.
quint64 KeyNumber(std::string_view key, size_t from)
{
    quint64 value = 0;
    for (size_t i = from; i < from + 8; ++i)
        value = value << 8 | (i < key.size() ? uchar(key[i]) : 0);
    return value;
}

// Puts names[order[k].name] at position k for every k, moving each name once.
void PutInOrder(QStringList &names, const std::vector<SortEntry> &order)
{
    std::vector<bool> placed(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        // Follow the cycle through `start`: each place takes the name it is given.
        QString first = std::move(names[qsizetype(start)]);
        size_t at = start;
        for (size_t from = order[at].name; from != start; from = order[at].name) {
            names[qsizetype(at)] = std::move(names[qsizetype(from)]);
            placed[at] = true;
            at = from;
        }
        names[qsizetype(at)] = std::move(first);
        placed[at] = true;
    }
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

    // Each name's sort key is made once, from the name without ".url"; the sort compares
    // numbers and bytes.
    std::string key, rests;
    std::vector<SortEntry> order;
    order.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        MakeSortKey(QStringView(names[i]).chopped(4), key);
        const std::string_view rest = key.size() > 16 ? std::string_view(key).substr(16) : "";
        order.push_back({ { KeyNumber(key, 0), KeyNumber(key, 8) }, quint32(rests.size()),
            quint32(rest.size()), quint32(i) });
        rests += rest;
    }
    const std::string_view allRests(rests);
    std::sort(order.begin(), order.end(), [&](const SortEntry &a, const SortEntry &b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        const int rest = allRests.substr(a.restStart, a.restLength)
                             .compare(allRests.substr(b.restStart, b.restLength));
        // Names equal but for letter case in the order of their stored names.
        return rest != 0 ? rest < 0 : names.at(a.name) < names.at(b.name);
    });
    PutInOrder(names, order);
    return names;
}

QStringList ListSubjectNames(const QString &dataDirectory)
{
    QStringList names = ListSubjectFiles(dataDirectory);
    for (QString &name : names)
        name.chop(4);
    return names;
}
