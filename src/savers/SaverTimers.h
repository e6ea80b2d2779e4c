#pragma once

#include <functional>
#include <map>

#include <QElapsedTimer>
#include <QObject>

class QTimer;

// The timers a saver runs on. A saver asks for repeating and one-shot timers here instead
// of owning QTimers, so that whoever hosts it owns them (and stops every one when the saver
// goes) and tests can drive a saver on a manual clock.
class SaverTimers
{
public:
    using TimerId = int;
    virtual ~SaverTimers() = default;

    // Calls tick every intervalMs milliseconds until stopped.
    virtual TimerId repeat(int intervalMs, std::function<void()> tick) = 0;
    // Calls fire once after delayMs milliseconds, unless stopped first.
    virtual TimerId once(int delayMs, std::function<void()> fire) = 0;
    virtual void stop(TimerId id) = 0;
    virtual void stopAll() = 0;
    virtual bool isRunning(TimerId id) const = 0;
    virtual int runningCount() const = 0;
    // Milliseconds on this clock's own time line (animations measure their progress on it).
    virtual long long now() const = 0;
};

// Timers on the event loop; all of them stop when this object goes.
class QtSaverTimers : public QObject, public SaverTimers
{
public:
    explicit QtSaverTimers(QObject *parent = nullptr);
    ~QtSaverTimers() override;

    TimerId repeat(int intervalMs, std::function<void()> tick) override;
    TimerId once(int delayMs, std::function<void()> fire) override;
    void stop(TimerId id) override;
    void stopAll() override;
    bool isRunning(TimerId id) const override;
    int runningCount() const override;
    long long now() const override { return m_clock.elapsed(); }

private:
    TimerId add(int intervalMs, bool singleShot, std::function<void()> callback);

    QElapsedTimer m_clock;
    std::map<TimerId, QTimer *> m_timers;
    TimerId m_lastId = 0;
};

// A manual clock for tests: nothing fires until advance() moves the time on; timers that
// fall due fire in the order of their due times (ties in the order they were made).
class ManualSaverTimers : public SaverTimers
{
public:
    TimerId repeat(int intervalMs, std::function<void()> tick) override;
    TimerId once(int delayMs, std::function<void()> fire) override;
    void stop(TimerId id) override;
    void stopAll() override;
    bool isRunning(TimerId id) const override;
    int runningCount() const override;

    // Moves the clock on by ms milliseconds, firing every timer that falls due.
    void advance(int ms);
    long long now() const override { return m_now; }

private:
    struct Entry
    {
        long long due = 0;
        int interval = 0;
        bool singleShot = false;
        std::function<void()> callback;
    };
    TimerId add(int intervalMs, bool singleShot, std::function<void()> callback);

    std::map<TimerId, Entry> m_entries;
    TimerId m_lastId = 0;
    long long m_now = 0;
};
