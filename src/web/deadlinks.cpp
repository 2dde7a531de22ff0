#include "web/deadlinks.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/textfiles.h"
#include "web/pagetitle.h"

#include <QMap>
#include <functional>

namespace {

// The lines of a text as ReadTextFile gives it (each followed by CR LF).
QStringList SplitLines(const QString &text)
{
    QStringList lines = text.split(CrLf);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString JoinLines(const QStringList &lines)
{
    // The writer adds the last line's break itself.
    return lines.join(CrLf);
}

// Changes the lines of one file: each wanted line is found afresh (the same line as read,
// the first one not yet taken) and handed to `change`, which returns its new text or
// nothing to take it out. Returns the links whose lines were there; the file is written
// only when something changed and the result can still be loaded.
QList<FiledLink> ChangeLines(AppState &state, UserInterface &ui, const QString &path,
    const QList<int> &which, const QList<FiledLink> &links,
    const std::function<std::optional<QString>(int index)> &change,
    const std::function<bool(const QList<FiledLink> &)> &beforeWrite, QList<FiledLink> &missing)
{
    const QString stored = StoredPath(state, path);
    const TextFileContent content
        = MayChangeOnItsOwn(state, ui, stored) ? ReadTextFile(ui, stored) : TextFileContent();
    if (!content.complete) {
        for (int i : which)
            missing.append(links.at(i));
        return {};
    }
    QStringList lines = SplitLines(content.text);
    QList<bool> taken(lines.size(), false);
    QList<std::optional<QString>> replacement(lines.size());
    QList<FiledLink> found;
    for (int i : which) {
        qsizetype at = -1;
        for (qsizetype l = 0; l < lines.size(); ++l) {
            if (!taken.at(l) && lines.at(l) == links.at(i).line) {
                at = l;
                break;
            }
        }
        if (at < 0) {
            missing.append(links.at(i));
            continue;
        }
        taken[at] = true;
        replacement[at] = change(i);
        found.append(links.at(i));
    }
    if (found.isEmpty())
        return {};
    QStringList result;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (!taken.at(l))
            result.append(lines.at(l));
        else if (replacement.at(l))
            result.append(*replacement.at(l));
    }
    const QString text = JoinLines(result);
    if (TextFileLength(text) > MaxTextFileLength) {
        ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("File Error"),
            QStringLiteral("Sorry...maximum allowable file length is just under 32K.\r\n\r\n"
                           "With this change your file %1 would be too big. Nothing was "
                           "changed in it.")
                .arg(BaseName(stored)));
        missing.append(found);
        return {};
    }
    if (!beforeWrite(found)
        || !WriteTextFile(ui, stored, text, SubjectFileEncoding, Files::Links::Refuse)) {
        missing.append(found);
        return {};
    }
    if (!state.currentFileName.isEmpty() && StoredPath(state, state.currentFileName) == stored)
        LoadCurrentFile(state, ui);
    return found;
}

// The links grouped by file, in the order the files first come.
QMap<QString, QList<int>> ByFile(const QList<FiledLink> &links, QStringList &order)
{
    QMap<QString, QList<int>> groups;
    for (int i = 0; i < links.size(); ++i) {
        if (!groups.contains(links.at(i).path))
            order.append(links.at(i).path);
        groups[links.at(i).path].append(i);
    }
    return groups;
}

// Adds the lines to the dead links file that still has room for them.
bool KeepRetiredLines(AppState &state, UserInterface &ui, const QStringList &lines)
{
    const QString removed = state.dataDirectory + RemovedFolder;
    FailureTrap trap(ui);
    if (!Files::DirectoryExists(StoredPath(state, removed))
        && !trap.run([&] { Files::CreateDirectory(removed); }))
        return false;
    for (int number = 1; number < 100; ++number) {
        const QString path = StoredPath(state, DeadLinksPath(state, number));
        if (!MayChangeOnItsOwn(state, ui, path))
            return false;
        QString text;
        if (Files::FileExists(path)) {
            const TextFileContent content = ReadTextFile(ui, path);
            // A file that cannot be read is left alone: the next one takes the lines.
            if (!content.complete)
                continue;
            text = NormaliseFileText(content.text);
        }
        for (const QString &line : lines)
            text = TextAfterAppend(text, line);
        if (TextFileLength(text) > MaxTextFileLength)
            continue;
        return WriteTextFile(ui, path, text, SubjectFileEncoding, Files::Links::Refuse);
    }
    return false;
}

} // namespace

QString DeadLinksPath(const AppState &state, int number)
{
    const QString name = number <= 1 ? QStringLiteral("DEAD LINKS.URL")
                                     : QStringLiteral("DEAD LINKS %1.URL").arg(number);
    return state.dataDirectory + QStringLiteral("REMOVED/") + name;
}

QList<FiledLink> ReadFiledLinks(AppState &state, UserInterface &ui, const QStringList &storedFiles)
{
    QList<FiledLink> links;
    for (const QString &file : storedFiles) {
        // The stored name itself: the name formed from the subject could find its case twin.
        const QString path = state.dataDirectory + file;
        const QString subject = file.chopped(std::min<qsizetype>(4, file.size()));
        const TextFileContent content = ReadTextFile(ui, path);
        if (!content.complete)
            continue;
        for (const QString &line : SplitLines(content.text)) {
            if (const auto entry = ReadEntryLine(line))
                links.append({ subject, path, line, entry->url, entry->text });
        }
    }
    return links;
}

QString LineWithNewUrl(const QString &line, const QString &newUrl)
{
    // The blanks before the URL, and everything from the comma on, stay.
    qsizetype start = 0;
    while (start < line.size() && line.at(start) == QLatin1Char(' '))
        ++start;
    const qsizetype comma = line.indexOf(QLatin1Char(','), start);
    if (comma < 0)
        return line.left(start) + newUrl;
    qsizetype end = comma;
    while (end > start && line.at(end - 1) == QLatin1Char(' '))
        --end;
    return line.left(start) + newUrl + line.mid(end);
}

QString StorableUrl(const QString &address)
{
    const QUrl url = WebAddress(address);
    if (!url.isValid())
        return QString();
    return UrlForEntry(QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)));
}

LinkChangeResult ReplaceLinkUrls(
    AppState &state, UserInterface &ui, const QList<FiledLink> &links, const QStringList &newUrls)
{
    LinkChangeResult result;
    QStringList order;
    const auto groups = ByFile(links, order);
    for (const QString &path : order) {
        QList<int> which;
        for (int i : groups.value(path)) {
            if (StorableUrl(newUrls.value(i)).isEmpty())
                result.missing.append(links.at(i));
            else
                which.append(i);
        }
        if (which.isEmpty())
            continue;
        result.changed += ChangeLines(
            state, ui, path, which, links,
            [&](int i) -> std::optional<QString> {
                return LineWithNewUrl(links.at(i).line, StorableUrl(newUrls.at(i)));
            },
            [](const QList<FiledLink> &) { return true; }, result.missing);
    }
    return result;
}

LinkChangeResult RetireLinks(AppState &state, UserInterface &ui, const QList<FiledLink> &links)
{
    LinkChangeResult result;
    QStringList order;
    const auto groups = ByFile(links, order);
    for (const QString &path : order) {
        result.changed += ChangeLines(
            state, ui, path, groups.value(path), links,
            [](int) -> std::optional<QString> { return std::nullopt; },
            [&](const QList<FiledLink> &found) {
                QStringList lines;
                for (const FiledLink &link : found)
                    lines.append(TrimBlanks(link.line).toString());
                return KeepRetiredLines(state, ui, lines);
            },
            result.missing);
    }
    return result;
}
