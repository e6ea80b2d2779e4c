#pragma once

#include <memory>

#include <QString>

class QLockFile;

// One jukebox per application folder: both would empty the same log and write the same
// database. The lock is a file in the folder, held for the life of the process; a lock left
// by a process that no longer runs (killed, crashed) is taken over.
class InstanceLock
{
public:
    enum class Result { acquired, heldByAnother, unavailable };

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    static inline const QString fileName = QStringLiteral("jukebox.lock");

    Result acquire(const QString &folder);
    // Why acquire did not succeed, for standard error: the other process, or the error.
    const QString &problem() const { return m_problem; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_problem;
};
