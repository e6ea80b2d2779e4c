/*
 * Tries once, without waiting, to lock a file in the folder, holds the lock through m_lock, and on
 * failure drops it and leaves the reason for problem().
 */
#include "core/InstanceLock.h"

#include <QDir>
#include <QLockFile>

InstanceLock::InstanceLock() = default;

// Defined here because unique_ptr needs the complete QLockFile to delete it, and the header only
// forward-declares that class.
InstanceLock::~InstanceLock() = default;

InstanceLock::Result InstanceLock::acquire(const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName);
    m_lock = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_problem.clear();
        return Result::acquired;
    }
    // Only this error means that someone else holds the lock; others, such as missing write
    // permission, end in unavailable.
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        m_problem = m_lock->getLockInfo(&pid, &host, &application)
            ? QStringLiteral("another jukebox (process %1) is already running in \"%2\"")
                  .arg(pid)
                  .arg(QDir::toNativeSeparators(folder))
            : QStringLiteral("another jukebox is already running in \"%1\"")
                  .arg(QDir::toNativeSeparators(folder));
        m_lock.reset();
        return Result::heldByAnother;
    }
    m_problem = QStringLiteral("the lock file \"%1\" cannot be written")
                    .arg(QDir::toNativeSeparators(path));
    m_lock.reset();
    return Result::unavailable;
}
