#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Keeps a second copy of the program from running for the same user: a lock file in the
// per-user runtime folder, held while the program runs. A lock left behind by a process
// that no longer exists is taken over.
class InstanceLock {
public:
    enum class Result {
        Acquired, // this is the only copy
        HeldByAnother, // another copy is running
        Unavailable, // the lock could not be made at all (no runtime folder, no rights)
    };

    // `path` empty: the default lock file in the runtime folder.
    explicit InstanceLock(const QString &path = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result tryLock();

    // Whether a live process other than this one holds the lock, looked at without taking
    // it (taking it, even for a moment, could turn away a copy that is just starting).
    static bool HeldByAnotherProcess(const QString &path = QString());
    QString path() const { return m_path; }

    // $XDG_RUNTIME_DIR/vorrel.lock (Qt's fallback runtime folder when that is unset).
    static QString DefaultPath();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
