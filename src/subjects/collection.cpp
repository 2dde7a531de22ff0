#include "subjects/collection.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/userinterface.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folderwatch.h"
#include "subjects/capturejournal.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"
#include "subjects/subjectfile.h"
#include "subjects/syncrecords.h"
#include "subjects/textfiles.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <utility>

SubjectCollection::SubjectCollection(AppState &state, UserInterface &ui, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_ui(ui)
    , m_watch(new FolderWatch(this))
    , m_timer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
    , m_sliceTimer(new QTimer(this))
    , m_started(QDateTime::currentMSecsSinceEpoch() * 1000000)
{
    m_clock.start();
    m_timer->setSingleShot(true);
    m_timer->setInterval(DefaultDelay);
    connect(m_timer, &QTimer::timeout, this, &SubjectCollection::scan);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &SubjectCollection::somethingChanged);
    m_sliceTimer->setSingleShot(true);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &SubjectCollection::scan);
    connect(m_watch, &FolderWatch::changed, this, &SubjectCollection::somethingChanged);
}

SubjectCollection::~SubjectCollection() = default;

void SubjectCollection::currentFileChanged()
{
    rememberCurrentFile();
}

bool SubjectCollection::sawFile(const QString &storedPath) const
{
    if (m_directory.isEmpty() || !storedPath.startsWith(m_directory))
        return false;
    const QString name = storedPath.mid(m_directory.size());
    if (m_seen.contains(name))
        return true;
    const QString upper = Files::UpperCaseName(name);
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
        if (Files::UpperCaseName(it.key()) == upper)
            return true;
    return false;
}

void SubjectCollection::setDelay(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

void SubjectCollection::setMergeSlice(int milliseconds)
{
    m_mergeSlice = milliseconds;
}

void SubjectCollection::setRetryDelays(int first, int max)
{
    m_firstRetryDelay = first;
    m_maxRetryDelay = max;
}

void SubjectCollection::somethingChanged()
{
    // Not restarted by every event: a folder that keeps changing is still looked at.
    if (!m_timer->isActive())
        m_timer->start();
}

void SubjectCollection::watchDataDirectory()
{
    if (m_directory != m_state.dataDirectory)
        scan();
}

void SubjectCollection::scanNow()
{
    m_timer->stop();
    scan();
}

QHash<QString, Files::FileStamp> SubjectCollection::lookAtFolder()
{
    QHash<QString, Files::FileStamp> seen;
    QStringList names;
    try {
        if (!m_directory.isEmpty())
            names = Files::ListFiles(m_directory, QStringLiteral(".url"));
    } catch (const VorrelError &) {
        // A folder that is gone or unreadable holds nothing.
    }
    for (const QString &name : std::as_const(names))
        seen.insert(name, Files::StampOf(m_directory + name));
    return seen;
}

namespace {

// The lines of a subject file's bytes, by the one reader's rules.
QStringList LinesOfBytes(const QByteArray &bytes)
{
    QStringList lines = SubjectFileText(bytes).split(CrLf);
    lines.removeLast(); // every line ends in CR LF, so the last piece is empty
    return lines;
}

// The upper-cased names of the subjects that have a conflict copy in the folder.
QSet<QString> SubjectsWithCopies(const QHash<QString, Files::FileStamp> &now)
{
    QSet<QString> subjects;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString subject = ConflictCopySubject(it.key());
        if (!subject.isEmpty())
            subjects.insert(Files::UpperCaseName(subject));
    }
    return subjects;
}

} // namespace

// The folder's news named these entries: only they are looked at, against what was seen
// before, which is brought up to date.
void SubjectCollection::lookAt(
    const QSet<QString> &names, QStringList &added, QStringList &changed, QStringList &removed)
{
    for (const QString &name : names) {
        if (!name.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive))
            continue;
        // Listed as the folder's look lists: a regular file, or a link to one.
        const QString path = m_directory + name;
        const Files::FileStamp stamp
            = Files::FileExists(path) ? Files::StampOf(path) : Files::FileStamp();
        const auto old = m_seen.find(name);
        if (stamp.size < 0) {
            // Forgotten by the caller: whether the current file was seen before it went
            // is asked of what was seen.
            if (old != m_seen.end())
                removed.append(name);
        } else if (old == m_seen.end()) {
            added.append(name);
            m_seen.insert(name, stamp);
        } else if (*old != stamp) {
            changed.append(name);
            *old = stamp;
        }
    }
    for (const QString &name : std::as_const(added))
        if (IsConflictCopyName(name))
            m_conflictCopies.insert(name);
    for (const QString &name : std::as_const(removed))
        m_conflictCopies.remove(name);
}

// The files among which conflict copies are looked for: every one in the folder, or,
// where the watch named what changed, the copies there at the last look (one may merge
// now that its subject changed) and those that came since.
QStringList SubjectCollection::conflictCopiesToMerge() const
{
    QStringList names;
    if (m_changedAll) {
        try {
            if (!m_directory.isEmpty())
                names = Files::ListFiles(m_directory, QStringLiteral(".url"));
        } catch (const VorrelError &) {
            // A folder that is gone or unreadable holds nothing.
        }
        return names;
    }
    for (const QString &name : m_changedNames) {
        if (!m_conflictCopies.contains(name) && name.endsWith(u".url", Qt::CaseInsensitive)
            && IsConflictCopyName(name) && Files::FileExists(m_directory + name))
            names.append(name);
    }
    for (const QString &name : m_conflictCopies)
        if (Files::FileExists(m_directory + name))
            names.append(name);
    return names;
}

bool SubjectCollection::mergeConflictCopies(const QStringList &names, QStringList &notes)
{
    const SubjectBases bases(m_stateDirectory, m_directory);
    const CaptureJournal journal(m_stateDirectory);
    const QList<CaptureJournal::Record> records = journal.load();
    QElapsedTimer slice;
    slice.start();
    bool done = true;
    int tried = 0;
    QSet<QString> present;
    for (const QString &name : std::as_const(names)) {
        if (!IsConflictCopyName(name))
            continue;
        present.insert(name);
        const auto retry = m_retry.constFind(name);
        if (!done || (retry != m_retry.cend() && retry->due > m_clock.elapsed()))
            continue;
        // Many copies at once (a computer back after long) are merged over several
        // turns of the event loop, so that the windows keep answering meanwhile.
        if (tried > 0 && slice.elapsed() >= m_mergeSlice) {
            done = false;
            continue;
        }
        ++tried;
        const QString subject = ConflictCopySubject(name);
        MergeContext context;
        if (const std::optional<QByteArray> base = bases.read(subject))
            context.base = LinesOfBytes(*base);
        context.takenBack = CaptureJournal::keysOf(
            records, m_directory, subject, CaptureJournal::Status::TakenBack);
        ConflictMergeResult result = MergeConflictCopy(m_directory, name, context);
        using Outcome = ConflictMergeResult::Outcome;
        if (result.outcome == Outcome::TooLong) {
            // Told once, until the copy or its subject changes the sum.
            if (m_toldTooLong.value(name, -1) == result.length)
                continue;
            m_toldTooLong.insert(name, result.length);
        }
        if (result.outcome == Outcome::Merged) {
            m_mergedInto.insert(Files::UpperCaseName(subject));
            // Only what came from elsewhere, and each line once.
            const QSet<QString> own = CaptureJournal::keysOf(
                records, m_directory, subject, CaptureJournal::Status::Filed);
            QSet<QString> &told = m_told[Files::UpperCaseName(subject)];
            result.received = 0;
            for (const QString &line : std::as_const(result.newLines)) {
                const QString key = CaptureJournal::key(line);
                if (own.contains(key) || told.contains(key))
                    continue;
                told.insert(key);
                ++result.received;
            }
        }
        if (result.outcome == Outcome::Failed && result.error != 0) {
            // Tried again later, and later still while it keeps failing.
            const int delay = retry == m_retry.cend() ? m_firstRetryDelay
                                                      : std::min(retry->delay * 2, m_maxRetryDelay);
            m_retry.insert(name, { m_clock.elapsed() + delay, delay });
        } else {
            m_retry.remove(name);
        }
        if (result.outcome == Outcome::NotOrdinary
            || (result.outcome == Outcome::Failed && result.error != 0)) {
            // Told once, until the copy merges or goes.
            if (m_toldRefused.contains(name))
                continue;
            m_toldRefused.insert(name);
        } else if (result.outcome != Outcome::Failed) {
            m_toldRefused.remove(name);
        }
        const QString note = ConflictMergeMessage(name, result);
        if (!note.isEmpty())
            notes.append(note);
    }
    // A copy that went is forgotten: one of that name arriving later is news again.
    m_retry.removeIf(
        [&](QHash<QString, Retry>::iterator it) { return !present.contains(it.key()); });
    m_toldRefused.removeIf([&](const QString &name) { return !present.contains(name); });
    scheduleRetry();
    return done;
}

void SubjectCollection::scheduleRetry()
{
    m_retryTimer->stop();
    qint64 due = -1;
    for (const Retry &retry : std::as_const(m_retry))
        due = due < 0 ? retry.due : std::min(due, retry.due);
    if (due >= 0)
        m_retryTimer->start(int(std::clamp<qint64>(due - m_clock.elapsed(), 0, m_maxRetryDelay)));
}

void SubjectCollection::removeLeftTemporaries()
{
    // A program stopped in the middle of a safe write leaves its new file beside the old
    // one, and a sync tool would carry it to every computer. Only files of this program's
    // own naming, from before it started: none of its own writes is ever touched.
    const QString suffix = QStringLiteral(".url");
    Files::RemoveLeftTemporaries(m_directory, suffix, m_started);
    const QString removed = Files::FindEntry(m_directory, RemovedFolder);
    if (!removed.isEmpty()
        && Files::EntryInside(m_directory, removed) == Files::EntryKind::Directory)
        Files::RemoveLeftTemporaries(m_directory + removed, suffix, m_started);
}

void SubjectCollection::keepBases(const QHash<QString, Files::FileStamp> &now,
    const QStringList &added, const QStringList &changed, const QSet<QString> &pending, bool first)
{
    const SubjectBases bases(m_stateDirectory, m_directory);
    // What the folder holds at the first look may be this computer's own writes that never
    // reached the others: no common ground, and a base kept before stays.
    if (!bases.enabled() || first)
        return;
    // The base is the last version received from elsewhere while no copy was waiting: our
    // own writes have not reached the other computers yet, so they are no common ground.
    for (const QStringList *names : { &added, &changed }) {
        for (const QString &name : *names) {
            if (IsConflictCopyName(name) || pending.contains(Files::UpperCaseName(name)))
                continue;
            const QString path = m_directory + name;
            const Files::FileStamp stamp = now.value(name);
            if (stamp.size < 0 || stamp.size > MaxTextFileLength || IsProgramWrite(path, stamp))
                continue;
            try {
                bases.keep(name, Files::ReadWholeFile(path));
            } catch (const VorrelError &) {
                // No base: the next merge only adds.
            }
        }
    }
}

void SubjectCollection::checkJournal(const QHash<QString, Files::FileStamp> &now,
    const QStringList &added, const QStringList &changed, const QSet<QString> &pending,
    const QSet<QString> &mergedInto, QStringList &notes)
{
    const CaptureJournal journal(m_stateDirectory);
    if (!journal.enabled() || m_directory.isEmpty())
        return;
    QList<CaptureJournal::Record> records = journal.load();
    if (records.isEmpty())
        return;
    bool dirty = false;
    QSet<QString> touched; // upper-cased names of the files changed since the last look
    for (const QStringList *names : { &added, &changed })
        for (const QString &name : *names)
            touched.insert(Files::UpperCaseName(name));
    // The stored name and lines of each subject file, read once.
    QHash<QString, QString> storedNames;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!IsConflictCopyName(it.key()))
            storedNames.insert(Files::UpperCaseName(it.key()), it.key());
    QHash<QString, std::optional<QSet<QString>>> keysByFile;
    const auto keysOf = [&](const QString &upper) -> const std::optional<QSet<QString>> & {
        auto found = keysByFile.find(upper);
        if (found != keysByFile.end())
            return *found;
        std::optional<QSet<QString>> keys;
        const QString stored = storedNames.value(upper);
        if (!stored.isEmpty() && now.value(stored).size <= MaxTextFileLength) {
            try {
                QSet<QString> set;
                for (const QString &line : LinesOfBytes(Files::ReadWholeFile(m_directory + stored)))
                    set.insert(CaptureJournal::key(line));
                keys = set;
            } catch (const VorrelError &) {
            }
        }
        return *keysByFile.insert(upper, keys);
    };

    QHash<QString, QStringList> toRestore; // by upper-cased name, in the journal's order
    for (CaptureJournal::Record &record : records) {
        if (record.dataDirectory != m_directory || record.status != CaptureJournal::Status::Filed)
            continue;
        const QString upper = Files::UpperCaseName(record.fileName);
        // A copy waiting or just merged: the capture may be lost in it, or in what comes next.
        if ((pending.contains(upper) || mergedInto.contains(upper)) && !record.unsettled) {
            record.unsettled = true;
            dirty = true;
        }
        if (pending.contains(upper))
            continue;
        const QString stored = storedNames.value(upper);
        if (stored.isEmpty())
            continue; // the subject is gone: never made again from the journal
        const bool ownWrite = touched.contains(upper) && !mergedInto.contains(upper)
            && IsProgramWrite(m_directory + stored, now.value(stored));
        if (!ownWrite && !record.unsettled)
            continue;
        const std::optional<QSet<QString>> &keys = keysOf(upper);
        if (!keys)
            continue;
        if (keys->contains(CaptureJournal::key(record.line))) {
            if (record.unsettled) {
                record.unsettled = false;
                dirty = true;
            }
            continue;
        }
        if (ownWrite) {
            // Removed here, in the viewer or by the link check: the user's own choice.
            record.status = CaptureJournal::Status::TakenBack;
            record.unsettled = false;
            dirty = true;
            continue;
        }
        toRestore[upper].append(record.line);
        record.unsettled = false;
        dirty = true;
    }
    for (auto it = toRestore.cbegin(); it != toRestore.cend(); ++it) {
        const QString stored = storedNames.value(it.key());
        const int restored = AppendLinesToSubject(m_directory + stored, it.value());
        const QString name = stored.chopped(4);
        if (restored == 1)
            notes.append(
                QStringLiteral("1 link filed on this computer was restored to %1.").arg(name));
        else if (restored > 1)
            notes.append(QStringLiteral("%1 links filed on this computer were restored to %2.")
                             .arg(restored)
                             .arg(name));
    }
    if (dirty)
        journal.save(records);
}

void SubjectCollection::captureFiled(const QString &path, const QString &entryLine)
{
    const QString directory = m_state.dataDirectory;
    if (directory.isEmpty() || !path.startsWith(directory)
        || path.indexOf(PathSeparator, directory.size()) >= 0)
        return;
    CaptureJournal(m_stateDirectory).filed(directory, path.mid(directory.size()), entryLine);
}

void SubjectCollection::captureTakenBack(const QString &path, const QString &entryLine)
{
    const QString directory = m_state.dataDirectory;
    if (directory.isEmpty() || !path.startsWith(directory))
        return;
    CaptureJournal(m_stateDirectory).takenBack(directory, path.mid(directory.size()), entryLine);
}

QString SubjectCollection::followRename(const QHash<QString, Files::FileStamp> &now,
    const QStringList &added, const QStringList &removed)
{
    // Only the file that is current now: one the user has left since is no concern of ours.
    if (m_currentName.isEmpty() || m_currentFor != m_state.currentFileName
        || !removed.contains(m_currentName) || added.isEmpty())
        return QString();
    QString found;
    for (const QString &name : added) {
        if (IsConflictCopyName(name) || now.value(name).size != m_currentBytes.size())
            continue;
        QByteArray bytes;
        try {
            bytes = Files::ReadWholeFile(m_directory + name);
        } catch (const VorrelError &) {
            continue;
        }
        if (bytes != m_currentBytes)
            continue;
        if (!found.isEmpty())
            return QString(); // two files hold it: which one is the renamed one is unknown
        found = name;
    }
    if (found.isEmpty())
        return QString();
    m_state.currentFileName = SubjectFilePath(m_state, found.chopped(4));
    m_state.loadedFrom = m_directory + found;
    m_state.foundStoredPath.clear();
    m_goneFile.clear();
    // A capture into it can still be taken back, from its new name.
    if (!m_state.lastCapture.filePath.isEmpty()
        && StoredPath(m_state, m_state.lastCapture.filePath) == m_directory + m_currentName)
        m_state.lastCapture.filePath = m_directory + found;
    m_ui.setMainWindowTitle(BaseName(m_state.currentFileName));
    return found;
}

void SubjectCollection::rememberCurrentFile()
{
    m_currentName.clear();
    m_currentBytes.clear();
    m_currentFor = m_state.currentFileName;
    if (m_state.currentFileName.isEmpty() || m_directory.isEmpty())
        return;
    const QString stored = StoredPath(m_state, m_state.currentFileName);
    if (!stored.startsWith(m_directory) || stored.indexOf(PathSeparator, m_directory.size()) >= 0)
        return;
    try {
        if (!Files::FileExists(stored) || Files::FileSize(stored) > MaxTextFileLength)
            return;
        m_currentBytes = Files::ReadWholeFile(stored);
        m_currentName = stored.mid(m_directory.size());
    } catch (const VorrelError &) {
        m_currentName.clear();
        m_currentBytes.clear();
    }
}

void SubjectCollection::scan()
{
    if (m_scanning) {
        // A message of the last look is open: look again once it is answered.
        m_again = true;
        return;
    }
    m_scanning = true;
    const bool first = m_directory != m_state.dataDirectory;
    if (first) {
        m_watch->watch(QString());
        m_directory = m_state.dataDirectory;
        m_seen.clear();
        m_conflictCopies.clear();
        m_changedNames.clear();
        m_changedAll = true;
        m_toldTooLong.clear();
        m_toldRefused.clear();
        m_retry.clear();
        m_notes.clear();
        m_firstLook = true;
        if (!m_directory.isEmpty() && Files::DirectoryExists(m_directory)) {
            m_watch->watch(m_directory);
            removeLeftTemporaries();
        }
    } else if (!m_directory.isEmpty() && !m_watch->isWatching()
        && Files::DirectoryExists(m_directory)) {
        m_watch->watch(m_directory); // made again after it was gone
        m_changedAll = true;
    }

    // Where the watch names what changed, only that is looked at.
    const auto takeNews = [this] {
        FolderWatch::Changes news = m_watch->takeChanges();
        m_changedAll = m_changedAll || news.all || !m_watch->isWatching();
        if (!m_changedAll)
            m_changedNames.unite(news.names);
    };
    takeNews();
    if (!mergeConflictCopies(conflictCopiesToMerge(), m_notes)) {
        // More copies than one step may merge: the rest in the next turn of the event
        // loop, and the windows hear of it all once the last is merged.
        m_scanning = false;
        m_sliceTimer->start();
        return;
    }
    const QStringList notes = std::exchange(m_notes, {});
    takeNews(); // what the merges changed

    QStringList added, removed, changed;
    QHash<QString, Files::FileStamp> looked;
    const bool whole = std::exchange(m_changedAll, false);
    if (whole) {
        const QHash<QString, Files::FileStamp> &now = looked = lookAtFolder();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto old = m_seen.constFind(it.key());
            if (old == m_seen.cend())
                added.append(it.key());
            else if (*old != it.value())
                changed.append(it.key());
        }
        for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
            if (!now.contains(it.key()))
                removed.append(it.key());
        }
        m_conflictCopies.clear();
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (IsConflictCopyName(it.key()))
                m_conflictCopies.insert(it.key());
    } else {
        lookAt(m_changedNames, added, changed, removed);
        looked = m_seen;
        for (const QString &name : std::as_const(removed))
            looked.remove(name);
    }
    m_changedNames.clear();
    // Every .url file of the folder as it is now; m_seen stays as it was until the
    // current file's going is judged.
    const QHash<QString, Files::FileStamp> &now = looked;

    const QString oldCurrent = m_currentName;
    const bool firstLook = std::exchange(m_firstLook, false);
    const bool stillCurrent = m_currentFor == m_state.currentFileName;
    const QString renamedTo = firstLook ? QString() : followRename(now, added, removed);
    // Gone without a rename we could follow: never made again by reading it.
    const bool gone = !firstLook && renamedTo.isEmpty() && stillCurrent && !oldCurrent.isEmpty()
        && removed.contains(oldCurrent);
    if (gone) {
        CurrentFileIsGone(m_state, m_ui); // before m_seen forgets it
    } else if (!m_goneFile.isEmpty() && m_goneFile == m_state.currentFileName
        && now.contains(StoredPath(m_state, m_state.currentFileName).mid(m_directory.size()))) {
        // Back again (a sync tool that replaced it in two steps): current as before.
        m_goneFile.clear();
        LoadCurrentFile(m_state, m_ui);
    }
    m_seen = now;
    rememberCurrentFile();
    const QSet<QString> pending = SubjectsWithCopies(now);
    QStringList told = notes;
    keepBases(now, added, changed, pending, firstLook);
    checkJournal(now, added, changed, pending, std::exchange(m_mergedInto, {}), told);

    if (!firstLook) {
        if (!renamedTo.isEmpty())
            emit currentFileRenamed(m_directory + oldCurrent, m_directory + renamedTo);
        else if (gone)
            emit currentFileGone(m_directory + oldCurrent);
        if (!added.isEmpty() || !removed.isEmpty())
            emit subjectsChanged();
        QStringList paths;
        for (const QStringList *names : { &added, &changed, &removed })
            for (const QString &name : *names)
                paths.append(m_directory + name);
        if (!paths.isEmpty())
            emit filesChanged(paths);
    }
    tell(told);
    m_scanning = false;
    if (m_again) {
        m_again = false;
        somethingChanged();
    }
}

void SubjectCollection::tell(const QStringList &notes)
{
    if (notes.isEmpty())
        return;
    // Hundreds of copies merged at once make no message anyone reads to the end.
    constexpr qsizetype MaxNotes = 10;
    QStringList shown = notes.mid(0, MaxNotes);
    if (notes.size() > MaxNotes)
        shown.append(QStringLiteral("… and %1 more.").arg(notes.size() - MaxNotes));
    m_ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel"),
        shown.join(QStringLiteral("\r\n\r\n")));
}
