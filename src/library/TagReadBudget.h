#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>

// What reading one file's tags may cost. A file that is huge, endless or slow to parse
// (an 8 GB file of zeros named like an mp3, a file on a stalled network share) must not
// stall the scan or the exit: each source may read at most sourceByteLimit bytes of it,
// all five sources together may take at most timeLimit, and a shutdown stops the read at
// once. Past a bound the reads come back empty, the source gives nothing, and the caller
// logs why.
class TagReadBudget
{
public:
    static constexpr qint64 sourceByteLimit = 16 * 1024 * 1024;
    static constexpr std::chrono::seconds timeLimit { 10 };

    enum class Stop { none, bytes, time, shutdown };

    TagReadBudget();

    // Called by each source before it starts: a fresh byte allowance.
    void startSource();
    // Whether a read of count more bytes is allowed; charges them when it is.
    bool allowRead(qint64 count);
    // Why reading must stop (the byte bound only for the current source).
    Stop stop() const;
    // Whether the time bound or the shutdown ended the whole read.
    bool fileAbandoned() const;
    QString stopText(Stop stop) const;

    // The budget of the tag read running on this thread, or nothing outside one.
    static TagReadBudget *current();

    // Called before every read a budget allows, on the reading thread; lets a fuzz target
    // or a test change the file at a chosen read (cut it short, as another process might).
    static void setReadObserverForTesting(std::function<void()> observer);

    // Makes a budget current on this thread for its lifetime.
    class Scope
    {
    public:
        explicit Scope(TagReadBudget &budget);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        TagReadBudget *m_previous;
    };

private:
    std::chrono::steady_clock::time_point m_deadline;
    qint64 m_sourceBytes = 0;
    bool m_bytesExhausted = false;
};

// The two reads every bounded source shares: allowRead on the current budget, or true
// outside a tag read.
bool tagReadAllowed(qint64 count);
