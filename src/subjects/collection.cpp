#include "subjects/collection.h"

#include "common/appstate.h"
#include "common/common.h"
#include "common/userinterface.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "subjects/conflictcopies.h"
#include "subjects/datadirectory.h"
#include "subjects/textfiles.h"

#include <QFileSystemWatcher>
#include <QTimer>

SubjectCollection::SubjectCollection(AppState &state, UserInterface &ui, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_ui(ui)
    , m_watcher(new QFileSystemWatcher(this))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(DefaultDelay);
    connect(m_timer, &QTimer::timeout, this, &SubjectCollection::scan);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
        &SubjectCollection::somethingChanged);
    connect(
        m_watcher, &QFileSystemWatcher::fileChanged, this, &SubjectCollection::somethingChanged);
}

SubjectCollection::~SubjectCollection() = default;

void SubjectCollection::setDelay(int milliseconds)
{
    m_timer->setInterval(milliseconds);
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

void SubjectCollection::mergeConflictCopies(QStringList &notes)
{
    QStringList names;
    try {
        if (!m_directory.isEmpty())
            names = Files::ListFiles(m_directory, QStringLiteral(".url"));
    } catch (const VorrelError &) {
        return;
    }
    for (const QString &name : std::as_const(names)) {
        if (!IsConflictCopyName(name))
            continue;
        const ConflictMergeResult result = MergeConflictCopy(m_directory, name);
        if (result.outcome == ConflictMergeResult::Outcome::TooLong) {
            // Told once, until the copy or its subject changes the sum.
            if (m_toldTooLong.value(name, -1) == result.length)
                continue;
            m_toldTooLong.insert(name, result.length);
        }
        const QString note = ConflictMergeMessage(name, result);
        if (!note.isEmpty())
            notes.append(note);
    }
}

QString SubjectCollection::followRename(const QHash<QString, Files::FileStamp> &now,
    const QStringList &added, const QStringList &removed)
{
    if (m_currentName.isEmpty() || !removed.contains(m_currentName) || added.isEmpty())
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
    m_ui.setMainWindowTitle(BaseName(m_state.currentFileName));
    return found;
}

void SubjectCollection::rememberCurrentFile()
{
    m_currentName.clear();
    m_currentBytes.clear();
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
        if (!m_watcher->directories().isEmpty())
            m_watcher->removePaths(m_watcher->directories());
        if (!m_watcher->files().isEmpty())
            m_watcher->removePaths(m_watcher->files());
        m_directory = m_state.dataDirectory;
        m_seen.clear();
        m_toldTooLong.clear();
        if (!m_directory.isEmpty() && Files::DirectoryExists(m_directory))
            m_watcher->addPath(m_directory);
    } else if (!m_directory.isEmpty() && m_watcher->directories().isEmpty()
        && Files::DirectoryExists(m_directory)) {
        m_watcher->addPath(m_directory); // made again after it was gone
    }

    QStringList notes;
    mergeConflictCopies(notes);
    const QHash<QString, Files::FileStamp> now = lookAtFolder();

    QStringList added, removed, changed;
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

    // A file written by rename is a new file to the watcher: watched again.
    const QStringList watched = m_watcher->files();
    const QSet<QString> watchedSet(watched.cbegin(), watched.cend());
    QStringList toWatch, toForget;
    for (const QString &name : std::as_const(removed))
        if (watchedSet.contains(m_directory + name))
            toForget.append(m_directory + name);
    for (const QString &name : std::as_const(changed))
        if (watchedSet.contains(m_directory + name))
            toForget.append(m_directory + name);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString path = m_directory + it.key();
        if (!watchedSet.contains(path) || toForget.contains(path))
            toWatch.append(path);
    }
    if (!toForget.isEmpty())
        m_watcher->removePaths(toForget);
    if (!toWatch.isEmpty())
        m_watcher->addPaths(toWatch);

    const QString oldCurrent = m_currentName;
    const QString renamedTo = first ? QString() : followRename(now, added, removed);
    rememberCurrentFile();
    m_seen = now;

    if (!first) {
        if (!renamedTo.isEmpty())
            emit currentFileRenamed(m_directory + oldCurrent, m_directory + renamedTo);
        if (!added.isEmpty() || !removed.isEmpty())
            emit subjectsChanged();
        QStringList paths;
        for (const QStringList *names : { &added, &changed, &removed })
            for (const QString &name : *names)
                paths.append(m_directory + name);
        if (!paths.isEmpty())
            emit filesChanged(paths);
    }
    tell(notes);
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
    m_ui.showMessage(UserInterface::Icon::Information, QStringLiteral("URL Vorrel"),
        notes.join(QStringLiteral("\r\n\r\n")));
}
