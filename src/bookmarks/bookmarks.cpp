#include "bookmarks/bookmarks.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/failuretrap.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/subjectoperations.h"
#include "subjects/textfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace {

const QString Title = QStringLiteral("URL Vorrel");
const QString StampStart = QStringLiteral("   [");

// The moment a stamp stands for, if the date options write exactly this text for it.
std::optional<qint64> ReadDateStamp(const QString &stamp, const DateFormats &formats)
{
    if (formats.date.isEmpty())
        return std::nullopt;
    const QByteArray local = stamp.toLocal8Bit();
    for (const QByteArray &format : { formats.date + ' ' + formats.time, formats.date }) {
        std::tm parts{};
        const char *end = strptime(local.constData(), format.constData(), &parts);
        if (!end || *end != '\0')
            continue;
        parts.tm_isdst = -1;
        const std::time_t seconds = std::mktime(&parts);
        if (seconds <= 0)
            continue;
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds);
        // Written again on import, the stamp must come out as it stands.
        if (GeneralDateText(moment, formats) == stamp || ShortDateText(moment, formats) == stamp)
            return qint64(seconds);
    }
    return std::nullopt;
}

QString Plural(qsizetype n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// The .url files of the data directory with their subject names, in list order.
QList<QPair<QString, QString>> ListedSubjectFiles(const QString &dataDirectory)
{
    QList<QPair<QString, QString>> files;
    // Without a data directory the names would be looked for wherever the program runs.
    if (dataDirectory.isEmpty())
        return files;
    for (const QString &file : ListSubjectFiles(dataDirectory))
        files.append({ file.chopped(4), dataDirectory + file });
    return files;
}

// A file name may hold 255 bytes. The longest start of `name` that, as the subject file's
// name (capitals, suffix, ".URL"), fits, cut between characters.
QString CutToFileNameBytes(const QString &name, const QString &suffix)
{
    constexpr qsizetype MaxFileNameBytes = 255;
    const qsizetype room
        = MaxFileNameBytes - Files::UpperCaseName(suffix + QStringLiteral(".URL")).toUtf8().size();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const qsizetype next
            = end + (name.at(end).isHighSurrogate() && end + 1 < name.size() ? 2 : 1);
        const qsizetype size = Files::UpperCaseName(name.mid(end, next - end)).toUtf8().size();
        if (bytes + size > room)
            break;
        bytes += size;
        end = next;
    }
    return end == name.size() ? name : name.left(end);
}

// A name as a summary line shows it: a folder name may be as long as a title.
QString Elided(const QString &name)
{
    constexpr qsizetype MaxShown = 60;
    if (name.size() <= MaxShown)
        return name;
    return name.left(name.at(MaxShown - 1).isHighSurrogate() ? MaxShown - 1 : MaxShown)
        + QChar(0x2026);
}

bool IsAllowedInName(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return false;
    return !QStringView(u"/\\:*?\"<>|").contains(c);
}

} // namespace

// ---- Export --------------------------------------------------------------------------

StampedTitle SplitDateStamp(const QString &text, const DateFormats &formats)
{
    StampedTitle result{ text, 0 };
    if (!text.endsWith(QLatin1Char(']')))
        return result;
    const qsizetype at = text.lastIndexOf(StampStart);
    if (at <= 0)
        return result;
    const QString stamp
        = text.mid(at + StampStart.size(), text.size() - at - StampStart.size() - 1);
    if (const std::optional<qint64> seconds = ReadDateStamp(stamp, formats)) {
        result.title = text.left(at);
        result.date = *seconds;
    }
    return result;
}

QList<BookmarkFolder> ReadSubjectFolders(
    const QString &dataDirectory, const QString &onlyName, const DateFormats &formats)
{
    QList<BookmarkFolder> folders;
    for (const auto &[name, path] : ListedSubjectFiles(dataDirectory)) {
        if (!onlyName.isEmpty() && name != onlyName)
            continue;
        BookmarkFolder folder;
        folder.name = name;
        ForEachSubjectEntry(path, [&](QStringView url, QStringView text) {
            const StampedTitle stamped = SplitDateStamp(text.toString(), formats);
            folder.links.append({ url.toString(), stamped.title, stamped.date });
        });
        folders.append(folder);
    }
    return folders;
}

void ExportBookmarks(AppState &state, UserInterface &ui, const QString &selectedName)
{
    FailureTrap trap(ui);
    QList<QPair<QString, QString>> listed;
    if (!trap.run([&] { listed = ListedSubjectFiles(state.dataDirectory); }))
        return;
    if (listed.isEmpty()) {
        ui.showMessage(UserInterface::Icon::Information, Title,
            QStringLiteral("There are no subject files to export."));
        return;
    }

    UserInterface::FileDialogRequest request;
    request.title = QStringLiteral("Export Bookmarks");
    request.filter = QStringLiteral("Bookmark file (*.html)|*.html");
    request.hideReadOnly = true;
    request.pathMustExist = true;
    request.noChangeDirectory = true;
    request.initialDirectory = QDir::homePath();
    request.fileName = (selectedName.isEmpty() ? QStringLiteral("bookmarks") : selectedName)
        + QStringLiteral(".html");
    QString path = ui.askSaveFileName(request);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QStringLiteral(".html");
    // Outside the data directory a path is taken exactly as given.
    if (QFileInfo::exists(path)
        && ui.showMessage(UserInterface::Icon::Question, Title,
               QStringLiteral("The file \"%1\" already exists.\r\n\r\nReplace it?").arg(path),
               UserInterface::Buttons::YesNo, UserInterface::Answer::No)
            != UserInterface::Answer::Yes)
        return;

    qsizetype links = 0;
    qsizetype files = 0;
    {
        BusyCursor busy(ui);
        if (!trap.run([&] {
                const QList<BookmarkFolder> folders
                    = ReadSubjectFolders(state.dataDirectory, selectedName, LocaleDateFormats());
                for (const BookmarkFolder &folder : folders)
                    links += folder.links.size();
                files = folders.size();
                Files::WriteFileSafely(path, MakeBookmarkFile(folders));
            }))
            return;
    }
    ui.showMessage(UserInterface::Icon::Information, Title,
        QStringLiteral("%1 in %2 written to \"%3\".")
            .arg(Plural(links, "link", "links"), Plural(files, "subject file", "subject files"),
                path));
}

// ---- Import --------------------------------------------------------------------------

QString MakeSubjectName(const QString &folderName)
{
    QString name;
    name.reserve(folderName.size());
    for (const QChar c : folderName)
        name.append(IsAllowedInName(c) ? c : QLatin1Char('_'));
    name = CutToFileNameBytes(name, QString());
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start
        && (name.at(end - 1) == QLatin1Char(' ') || name.at(end - 1) == QLatin1Char('.')))
        --end;
    name = name.mid(start, end - start);
    return name.isEmpty() ? QStringLiteral("Bookmarks") : name;
}

namespace {

// Builds the plan: the files in the order first used, each found by its path.
class Planner {
public:
    Planner(const AppState &state, const DateFormats &formats)
        : m_state(state)
        , m_formats(formats)
    {
    }

    // Files the links of one subject: into its own file while it has room, then into
    // NAME-2, NAME-3 and so on. A URL already in any of these files is not filed again.
    void addGroup(const QString &subject, const QList<const Bookmark *> &links)
    {
        std::vector<int> chain{ file(subject) };
        // Overflow files left by an earlier import hold URLs of this subject too.
        for (int k = 2;
             Files::FileExists(StoredPath(m_state, SubjectFilePath(m_state, Overflow(subject, k))));
             ++k)
            chain.push_back(file(Overflow(subject, k)));
        size_t current = 0;
        QStringList overflowNames;
        for (const Bookmark *link : links) {
            // What the file says, whatever the date option: an export read back gives the
            // stamps it was made from (a date alone where the stamp held no time).
            QString dateText;
            if (link->addDate > 0)
                dateText = GeneralDateText(QDateTime::fromSecsSinceEpoch(link->addDate), m_formats);
            const QString line = MakeEntryLine(link->url, link->title, dateText);
            // The entry as every reader will take it back from the line.
            const std::optional<FiledEntry> entry = ReadEntryLine(line);
            if (!entry)
                continue;
            const QString key = EntryKey(*entry);
            if (std::any_of(chain.cbegin(), chain.cend(),
                    [&](int i) { return m_urls[size_t(i)].contains(key); })) {
                ++plan.alreadyFiled;
                continue;
            }
            const qint64 need = TextFileLength(line);
            // Even alone in a new file (which ends in one more CR LF) it would not fit.
            if (!FitsLoadLimit(need + 2)) {
                ++plan.tooLong;
                continue;
            }
            while (!FitsLoadLimit(plan.files.at(chain[current]).length + need)) {
                if (++current == chain.size())
                    chain.push_back(file(Overflow(subject, int(current) + 1)));
                const QString &name = plan.files.at(chain[current]).name;
                if (!overflowNames.contains(name))
                    overflowNames.append(name);
            }
            ImportFile &target = plan.files[chain[current]];
            target.text += line + CrLf;
            target.length += need;
            ++target.added;
            ++plan.links;
            m_urls[size_t(chain[current])].insert(key);
        }
        if (!overflowNames.isEmpty())
            plan.overflows.append(plan.files.at(chain.front()).name + QStringLiteral(" → ")
                + overflowNames.join(QStringLiteral(", ")));
    }

    ImportPlan plan;

private:
    // An entry is filed already when its URL and its text, date stamp aside, are: the
    // same address under another text is another entry.
    QString EntryKey(const FiledEntry &entry) const
    {
        return entry.url + QLatin1Char('\n') + SplitDateStamp(entry.text, m_formats).title;
    }

    static QString Overflow(const QString &subject, int k)
    {
        if (k == 1)
            return subject;
        const QString suffix = QLatin1Char('-') + QString::number(k);
        return CutToFileNameBytes(subject, suffix) + suffix;
    }

    // The plan's file for a subject name, read from disk the first time it is asked for.
    int file(const QString &name)
    {
        const QString key = SubjectFilePath(m_state, name);
        if (const auto found = m_files.constFind(key); found != m_files.cend())
            return *found;
        ImportFile f;
        // The file as it is stored, in whatever letter case; a new one as formed.
        const QString path = StoredPath(m_state, key);
        f.path = path;
        f.name = BaseName(key);
        f.exists = Files::FileExists(path);
        QSet<QString> urls;
        if (f.exists) {
            f.original = Files::ReadWholeFile(path);
            const QString text = SubjectFileText(f.original);
            for (const FiledEntry &entry : ReadEntries(text))
                urls.insert(EntryKey(entry));
            if (!FitsLoadLimit(f.original.size())) {
                // It cannot be loaded, so it is never rewritten: it takes no links.
                f.length = f.original.size();
            } else {
                // As a capture leaves it: normalised, and no lone empty line.
                f.text = NormaliseFileText(text);
                if (f.text == CrLf)
                    f.text.clear();
            }
        }
        if (f.length == 0)
            f.length = TextFileLength(f.text);
        plan.files.append(f);
        m_urls.push_back(urls);
        const int index = int(plan.files.size() - 1);
        m_files.insert(key, index);
        return index;
    }

    const AppState &m_state;
    const DateFormats &m_formats;
    QHash<QString, int> m_files;
    std::vector<QSet<QString>> m_urls; // by file index: EntryKey of those on disk and planned
};

} // namespace

ImportPlan PlanImport(const AppState &state, const BookmarkFileContent &content,
    const QString &fileSubject, const DateFormats &formats)
{
    if (state.dataDirectory.isEmpty())
        throw VorrelError(ErrorNumber::PathNotFound);
    // Folders of one name (letter case ignored, as the file names) fill one subject.
    QStringList order;
    QHash<QString, QList<const Bookmark *>> groups;
    QHash<QString, QString> subjects;
    Planner planner(state, formats);
    for (const BookmarkFolder &folder : content.folders) {
        const QString wanted = !folder.outside ? folder.name
            : content.rootName.isEmpty()       ? fileSubject
                                               : content.rootName;
        const QString subject = MakeSubjectName(wanted);
        if (subject != TrimBlanks(wanted)) {
            const QString change
                = QStringLiteral("\"%1\" → %2")
                      .arg(Elided(wanted), Elided(BaseName(SubjectFilePath(state, subject))));
            if (!planner.plan.renamed.contains(change))
                planner.plan.renamed.append(change);
        }
        const QString key = SubjectFilePath(state, subject);
        if (!groups.contains(key)) {
            order.append(key);
            subjects.insert(key, subject);
        }
        QList<const Bookmark *> &links = groups[key];
        for (const Bookmark &link : folder.links)
            links.append(&link);
    }
    for (const QString &key : order) {
        planner.addGroup(subjects.value(key), groups.value(key));
    }
    ImportPlan plan = std::move(planner.plan);
    plan.unsafeLinks = content.unsafeLinks;
    plan.replacedBytes = content.replacedBytes;
    plan.files.erase(std::remove_if(plan.files.begin(), plan.files.end(),
                         [](const ImportFile &f) { return f.added == 0; }),
        plan.files.end());
    return plan;
}

namespace {

// The first few lines of a list, then how many more there are.
void AppendCut(QStringList &lines, const QStringList &items, const QString &more)
{
    constexpr qsizetype MaxLines = 5;
    const qsizetype shown = items.size() > MaxLines ? MaxLines - 1 : items.size();
    for (qsizetype i = 0; i < shown; ++i)
        lines.append(items.at(i));
    if (shown < items.size())
        lines.append(more.arg(items.size() - shown));
}

// "Into NEWS, ART (new) and 7 more.": as many names as fit on about two lines.
QString FileNamesLine(const QList<ImportFile> &files)
{
    constexpr qsizetype MaxNamesLength = 160;
    QStringList names;
    qsizetype length = 0;
    for (const ImportFile &file : files) {
        QString name = Elided(file.name);
        if (!file.exists)
            name += QStringLiteral(" (new)");
        if (!names.isEmpty() && length + name.size() > MaxNamesLength)
            break;
        length += name.size() + 2;
        names.append(name);
    }
    QString line = QStringLiteral("Into ") + names.join(QStringLiteral(", "));
    if (names.size() < files.size())
        line += QStringLiteral(" and %1 more").arg(files.size() - names.size());
    return line + QLatin1Char('.');
}

} // namespace

QString ImportSummary(const ImportPlan &plan)
{
    QStringList lines;
    lines.append(QStringLiteral("%1 in %2, %3 already filed.")
                     .arg(Plural(plan.links, "link", "links"),
                         Plural(plan.files.size(), "subject file", "subject files"))
                     .arg(plan.alreadyFiled));
    if (!plan.files.isEmpty())
        lines.append(FileNamesLine(plan.files));
    QStringList overflows;
    for (const QString &overflow : plan.overflows)
        overflows.append(
            QStringLiteral("Past %1 bytes: %2").arg(MaxTextFileLength).arg(Elided(overflow)));
    AppendCut(lines, overflows,
        QStringLiteral("… and %1 more subjects past ") + QString::number(MaxTextFileLength)
            + QStringLiteral(" bytes."));
    QStringList renamed;
    for (const QString &change : plan.renamed)
        renamed.append(QStringLiteral("Folder name made a file name: %1").arg(change));
    AppendCut(lines, renamed, QStringLiteral("… and %1 more folder names made file names."));
    if (plan.unsafeLinks > 0)
        lines.append(QStringLiteral("%1 skipped (javascript: and data: links).")
                         .arg(Plural(plan.unsafeLinks, "link", "links")));
    if (plan.tooLong > 0)
        lines.append(QStringLiteral("%1 skipped (too long for a subject file).")
                         .arg(Plural(plan.tooLong, "link", "links")));
    if (plan.replacedBytes)
        lines.append(QStringLiteral("Some bytes of the bookmarks file are not UTF-8: each was "
                                    "replaced by \"\uFFFD\"."));
    return lines.join(CrLf);
}

bool WriteImportPlan(AppState &state, UserInterface &ui, const ImportPlan &plan)
{
    QStringList changed;
    QStringList failed;
    bool currentWritten = false;
    const QString current
        = state.currentFileName.isEmpty() ? QString() : StoredPath(state, state.currentFileName);
    for (const ImportFile &file : plan.files) {
        // Another program may have written it while the summary was shown: its new
        // content would be lost under ours.
        bool unchanged = false;
        {
            FailureTrap quiet(ui);
            quiet.run([&] {
                unchanged = file.exists ? Files::FileExists(file.path)
                        && Files::ReadWholeFile(file.path) == file.original
                                        : !Files::PathExists(file.path);
            });
            quiet.clear();
        }
        if (!unchanged) {
            changed.append(file.name);
            continue;
        }
        // One file that cannot be written (a name the file system refuses, a full disk)
        // is no reason to leave the others unwritten.
        try {
            WriteTextFileOrThrow(file.path, file.text, SubjectFileEncoding);
        } catch (const VorrelError &error) {
            failed.append(QStringLiteral("%1 (Error: %2. %3)")
                              .arg(Elided(file.name))
                              .arg(error.number())
                              .arg(ErrorDescription(error.number())));
            continue;
        }
        if (!current.isEmpty() && file.path == current)
            currentWritten = true;
    }
    // The current file's text in memory would otherwise hide the new entries, and the
    // next write from memory would drop them.
    if (currentWritten)
        LoadCurrentFile(state, ui);
    if (!failed.isEmpty()) {
        QStringList lines;
        AppendCut(lines, failed, QStringLiteral("… and %1 more."));
        ui.showMessage(UserInterface::Icon::Critical, Title,
            QStringLiteral("These subject files could not be written; they are as they were:")
                + CrLf + lines.join(CrLf));
    }
    if (!changed.isEmpty()) {
        // As many names as a few lines hold.
        constexpr qsizetype MaxNames = 10;
        QStringList names;
        for (const QString &name : changed.first(std::min(changed.size(), MaxNames)))
            names.append(Elided(name));
        if (changed.size() > MaxNames)
            names.last() += QStringLiteral(" and %1 more").arg(changed.size() - MaxNames);
        ui.showMessage(UserInterface::Icon::Exclamation, Title,
            QStringLiteral("These subject files changed on disk during the import and were "
                           "left as they are: %1.")
                .arg(names.join(QStringLiteral(", "))));
    }
    return failed.isEmpty();
}

bool ImportBookmarks(AppState &state, UserInterface &ui)
{
    const QString path = AskOpenFileName(ui, QStringLiteral("Import Bookmarks"),
        QStringLiteral("Bookmark file (*.html *.htm)|*.html;*.htm"));
    if (path.isEmpty())
        return false;
    const QString nothing = QStringLiteral("\r\n\r\nNothing was imported.");

    BookmarkFileContent content;
    int failure = 0;
    {
        BusyCursor busy(ui);
        try {
            content = ReadBookmarkFile(path);
        } catch (const VorrelError &error) {
            failure = error.number();
        } catch (const std::bad_alloc &) {
            failure = ErrorNumber::OutOfMemory;
        }
    }
    if (failure != 0) {
        ui.showMessage(UserInterface::Icon::Critical, Title,
            QStringLiteral("The file \"%1\" could not be read: %2.")
                    .arg(path, ErrorDescription(failure))
                + nothing);
        return false;
    }
    if (!content.isBookmarkFile) {
        ui.showMessage(UserInterface::Icon::Exclamation, Title,
            QStringLiteral("The file \"%1\" is not a bookmarks file.").arg(path) + nothing);
        return false;
    }
    if (content.truncated) {
        const QString text = QStringLiteral("The bookmarks file \"%1\" ends early: it seems to "
                                            "have been cut off.")
                                 .arg(path);
        if (content.linkCount() == 0) {
            ui.showMessage(UserInterface::Icon::Exclamation, Title, text + nothing);
            return false;
        }
        if (ui.showMessage(UserInterface::Icon::Question, Title,
                text
                    + QStringLiteral("\r\n\r\n%1 could be read. Go on with these?")
                          .arg(Plural(content.linkCount(), "link", "links")),
                UserInterface::Buttons::YesNo, UserInterface::Answer::No)
            != UserInterface::Answer::Yes)
            return false;
    }

    ImportPlan plan;
    {
        FailureTrap trap(ui);
        BusyCursor busy(ui);
        if (!trap.run(
                [&] { plan = PlanImport(state, content, BaseName(path), LocaleDateFormats()); }))
            return false;
    }
    if (plan.links == 0) {
        ui.showMessage(UserInterface::Icon::Information, Title,
            QStringLiteral("No new links.\r\n\r\n") + ImportSummary(plan));
        return false;
    }
    if (ui.showMessage(UserInterface::Icon::Question, Title,
            ImportSummary(plan) + QStringLiteral("\r\n\r\nAdd these links to the subject files?"),
            UserInterface::Buttons::OkCancel, UserInterface::Answer::Ok)
        != UserInterface::Answer::Ok)
        return false;
    WriteImportPlan(state, ui, plan);
    return true;
}
