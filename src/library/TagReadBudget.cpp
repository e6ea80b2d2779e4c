/*
 * Bounds the bytes and time spent reading one file. A Scope puts a budget in a thread-local
 * pointer, where tagReadAllowed finds it and has allowRead charge or refuse the read. startSource
 * must run between sources, as a refusal for bytes lasts until then.
 */
#include "library/TagReadBudget.h"

#include "models/ShutdownRequests.h"

namespace {
thread_local TagReadBudget *currentBudget = nullptr;

std::function<void()> &readObserver()
{
    static std::function<void()> observer;
    return observer;
}
}

TagReadBudget::TagReadBudget()
    : m_deadline(std::chrono::steady_clock::now() + timeLimit)
{
}

void TagReadBudget::startSource()
{
    // The deadline stays: time one source used is gone for the next.
    m_sourceBytes = 0;
    m_bytesExhausted = false;
}

bool TagReadBudget::allowRead(qint64 count)
{
    if (readObserver()) {
        readObserver()();
    }
    if (stop() != Stop::none) {
        return false;
    }
    // After 15 MiB, a read of 2 MiB is refused uncharged, and the flag then refuses even 1 byte.
    if (m_sourceBytes + count > sourceByteLimit) {
        m_bytesExhausted = true;
        return false;
    }
    m_sourceBytes += count;
    return true;
}

TagReadBudget::Stop TagReadBudget::stop() const
{
    // Tested before the byte flag, so fileAbandoned() sees a shutdown or timeout even when both
    // hold.
    if (shutdownStarted()) {
        return Stop::shutdown;
    }
    if (std::chrono::steady_clock::now() > m_deadline) {
        return Stop::time;
    }
    return m_bytesExhausted ? Stop::bytes : Stop::none;
}

bool TagReadBudget::fileAbandoned() const
{
    const Stop why = stop();
    return why == Stop::time || why == Stop::shutdown;
}

QString TagReadBudget::stopText(Stop stop) const
{
    switch (stop) {
    case Stop::bytes:
        return QStringLiteral("a source would read more than %1 MiB of it")
            .arg(sourceByteLimit / (1024 * 1024));
    case Stop::time:
        return QStringLiteral("it took longer than %1 s").arg(timeLimit.count());
    case Stop::shutdown:
        return QStringLiteral("the jukebox is shutting down");
    case Stop::none:
        break;
    }
    return QString();
}

TagReadBudget *TagReadBudget::current() { return currentBudget; }

void TagReadBudget::setReadObserverForTesting(std::function<void()> observer)
{
    readObserver() = std::move(observer);
}

TagReadBudget::Scope::Scope(TagReadBudget &budget)
    : m_previous(currentBudget)
{
    currentBudget = &budget;
}

// Putting the outer budget back lets scopes nest, if they end in reverse order on their own
// thread.
TagReadBudget::Scope::~Scope() { currentBudget = m_previous; }

bool tagReadAllowed(qint64 count)
{
    TagReadBudget *budget = TagReadBudget::current();
    return !budget || budget->allowRead(count);
}
