#include "web/deadlinks.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/errors.h"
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

// Whether the program may make or use this folder of the data directory on its own: a
// folder or nothing, with no symbolic link on the way from the data directory, so that
// nothing it writes there lands outside the data directory.
bool IsOwnFolder(const AppState &state, const QString &folder)
{
    const QString &data = state.dataDirectory;
    if (data.isEmpty() || !folder.startsWith(data) || folder.size() <= data.size())
        return false;
    const Files::EntryKind kind = Files::EntryInside(data, folder.mid(data.size()));
    return kind == Files::EntryKind::Directory || kind == Files::EntryKind::Missing;
}

// Makes a folder inside the data directory unless it is there.
bool MakeOwnFolder(const AppState &state, UserInterface &ui, const QString &folder)
{
    if (!IsOwnFolder(state, folder)) {
        ui.showMessage(UserInterface::Icon::Critical, QStringLiteral("File Error"),
            QStringLiteral("Retired links are kept in %1, but that is a symbolic link or no "
                           "folder of the data directory. Nothing was retired.")
                .arg(folder));
        return false;
    }
    if (Files::DirectoryExists(folder))
        return true;
    FailureTrap trap(ui);
    return trap.run([&] { Files::CreateDirectory(folder); });
}

// Adds the lines to the dead links file of their subject that still has room for them.
bool KeepRetiredLines(
    AppState &state, UserInterface &ui, const QString &storedFile, const QStringList &lines)
{
    const QString removed = StoredPath(state, state.dataDirectory + RemovedFolder);
    if (!MakeOwnFolder(state, ui, removed) || !MakeOwnFolder(state, ui, DeadLinksFolder(state)))
        return false;
    for (int number = 1; number < 100; ++number) {
        const QString path = DeadLinksPath(state, storedFile, number);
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

// The user-interface services with every message kept back instead of shown.
class GatheringInterface : public UserInterface {
public:
    explicit GatheringInterface(UserInterface &ui)
        : m_ui(ui)
    {
    }
    Answer showMessage(
        Icon, const QString &, const QString &text, Buttons, Answer defaultAnswer) override
    {
        texts.append(text);
        return defaultAnswer;
    }
    QString askOpenFileName(const FileDialogRequest &request) override
    {
        return m_ui.askOpenFileName(request);
    }
    QString askSaveFileName(const FileDialogRequest &request) override
    {
        return m_ui.askSaveFileName(request);
    }
    void askName(NameDialog dialog, QString &dialogFileName) override
    {
        m_ui.askName(dialog, dialogFileName);
    }
    Cursor cursor() const override { return m_ui.cursor(); }
    void setCursor(Cursor cursor) override { m_ui.setCursor(cursor); }
    void processEvents() override { m_ui.processEvents(); }
    QString clipboardText() override { return m_ui.clipboardText(); }
    void setMainWindowTitle(const QString &title) override { m_ui.setMainWindowTitle(title); }
    void enableViewButton() override { m_ui.enableViewButton(); }

    QStringList texts;

private:
    UserInterface &m_ui;
};

// Why a file could not be read, from the messages its reading gave.
QString UnreadReason(qint64 length, const QStringList &texts)
{
    if (!FitsLoadLimit(length))
        return QStringLiteral("%L1 bytes, too long to load (a subject file holds at most "
                              "%L2)")
            .arg(length)
            .arg(MaxTextFileLength);
    for (const QString &text : texts) {
        const QString first = text.section(QStringLiteral("\r\n"), 0, 0).trimmed();
        if (!first.isEmpty())
            return first;
    }
    return QStringLiteral("it could not be read");
}

} // namespace

QString DeadLinksFolder(const AppState &state)
{
    return StoredPath(state, state.dataDirectory + RemovedFolder) + QStringLiteral("/DEAD LINKS");
}

QString DeadLinksPath(const AppState &state, const QString &storedFile, int number)
{
    const QString name = number <= 1
        ? storedFile
        : QStringLiteral("%1 %2%3").arg(storedFile.chopped(4)).arg(number).arg(storedFile.right(4));
    return DeadLinksFolder(state) + QLatin1Char('/') + name;
}

QList<FiledLink> ReadFiledLinks(
    AppState &state, UserInterface &ui, const QStringList &storedFiles, QStringList *unread)
{
    QList<FiledLink> links;
    for (const QString &file : storedFiles) {
        // The stored name itself: the name formed from the subject could find its case twin.
        const QString path = state.dataDirectory + file;
        const QString subject = file.chopped(std::min<qsizetype>(4, file.size()));
        TextFileContent content;
        if (unread) {
            GatheringInterface gathering(ui);
            qint64 length = 0;
            try {
                length = Files::FileSize(path);
            } catch (const VorrelError &) {
                // The reading below tells why.
            }
            if (FitsLoadLimit(length))
                content = ReadTextFile(gathering, path);
            if (!content.complete) {
                unread->append(
                    subject + QStringLiteral(": ") + UnreadReason(length, gathering.texts));
                continue;
            }
        } else {
            content = ReadTextFile(ui, path);
            if (!content.complete)
                continue;
        }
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
                return KeepRetiredLines(state, ui, path.section(QLatin1Char('/'), -1), lines);
            },
            result.missing);
    }
    return result;
}
