#pragma once
// Guards against two users of one thing at a time.
//
// InstanceGuard: one running copy of the program per user. It holds a lock
// file ("Tolvara.lock") in the per-user work folder for the life of the
// process. A lock left behind by a copy that died is taken over (the file
// names the process that made it, and a process that no longer runs holds
// nothing).
//
// FileLock: an advisory exclusive lock on a file, held while the program
// works on it: the lock of platform/file_lock.h, which the table engine
// takes on its tables too. Only programs that ask for the same lock see
// it: a program that opens the file without asking is not stopped.
#include <QString>

#include <memory>

class QLockFile;

class InstanceGuard
{
public:
    explicit InstanceGuard(const QString &folder, const QString &name = QStringLiteral("Tolvara.lock"));
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // True when this process holds the lock; false when another running
    // copy does (or the lock file cannot be made at all: see lockError()).
    bool acquired() const { return m_acquired; }
    // Why the lock could not be taken when no other copy holds it: the
    // folder is missing or not writable. Empty otherwise.
    QString lockError() const { return m_error; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
    QString m_error;
};

class FileLock
{
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock without waiting; false when another open of the file
    // holds it (or the file cannot be opened). Releases a lock held before.
    bool acquire(const QString &path);
    void release();
    bool isHeld() const { return m_fd >= 0; }
    const QString &path() const { return m_path; }

    // Whether another open holds the lock on path now (false for a file that
    // does not exist). Does not keep anything locked.
    static bool isLockedByOther(const QString &path);

private:
    int m_fd = -1;
    QString m_path;
};
