/*
 * Runs savers' callbacks on one of two clocks: Qt's event loop, or a counter that moves only in
 * advance. In both, repeat and once go through add, which numbers timers from 1 and files them in
 * a map. A timer counts as running while its id is in that map: a one-shot leaves it before its
 * callback, a repeating one stays until stopped.
 */
#include "savers/SaverTimers.h"

#include <algorithm>
#include <limits>

#include <QTimer>

QtSaverTimers::QtSaverTimers(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

QtSaverTimers::~QtSaverTimers() { stopAll(); }

SaverTimers::TimerId QtSaverTimers::add(
    int intervalMs, bool singleShot, std::function<void()> callback)
{
    const TimerId id = ++m_lastId;
    auto *timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(singleShot);
    timer->setInterval(std::max(0, intervalMs));
    QObject::connect(timer, &QTimer::timeout, this, [this, id, singleShot, callback] {
        if (singleShot) {
            // Forget the timer before the call: the callback may start a new one.
            stop(id);
        }
        callback();
    });
    m_timers.emplace(id, timer);
    timer->start();
    return id;
}

SaverTimers::TimerId QtSaverTimers::repeat(int intervalMs, std::function<void()> tick)
{
    return add(intervalMs, false, std::move(tick));
}

SaverTimers::TimerId QtSaverTimers::once(int delayMs, std::function<void()> fire)
{
    return add(delayMs, true, std::move(fire));
}

void QtSaverTimers::stop(TimerId id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return;
    }
    QTimer *timer = it->second;
    m_timers.erase(it);
    timer->stop();
    // Not deleted at once, because stop may be called from this timer's own timeout, while the
    // signal is still being emitted.
    timer->deleteLater();
}

void QtSaverTimers::stopAll()
{
    // Starts from the first entry each round, since stop erases it and would invalidate a loop's
    // iterator.
    while (!m_timers.empty()) {
        stop(m_timers.begin()->first);
    }
}

bool QtSaverTimers::isRunning(TimerId id) const { return m_timers.count(id) > 0; }

int QtSaverTimers::runningCount() const { return static_cast<int>(m_timers.size()); }

SaverTimers::TimerId ManualSaverTimers::add(
    int intervalMs, bool singleShot, std::function<void()> callback)
{
    const TimerId id = ++m_lastId;
    const int interval = std::max(0, intervalMs);
    m_entries.emplace(id, Entry { m_now + interval, interval, singleShot, std::move(callback) });
    return id;
}

SaverTimers::TimerId ManualSaverTimers::repeat(int intervalMs, std::function<void()> tick)
{
    return add(intervalMs, false, std::move(tick));
}

SaverTimers::TimerId ManualSaverTimers::once(int delayMs, std::function<void()> fire)
{
    return add(delayMs, true, std::move(fire));
}

void ManualSaverTimers::stop(TimerId id) { m_entries.erase(id); }

void ManualSaverTimers::stopAll() { m_entries.clear(); }

bool ManualSaverTimers::isRunning(TimerId id) const { return m_entries.count(id) > 0; }

int ManualSaverTimers::runningCount() const { return static_cast<int>(m_entries.size()); }

// With a new 32 ms repeating timer, advance(100) fires at 32, 64 and 96 and leaves it due at 128.
// A negative ms counts as 0, which still fires timers already due.
void ManualSaverTimers::advance(int ms)
{
    const long long end = m_now + std::max(0, ms);
    for (;;) {
        // The earliest due timer at or before the end; ties go to the older timer.
        TimerId next = 0;
        long long due = std::numeric_limits<long long>::max();
        for (const auto &[id, entry] : m_entries) {
            if (entry.due <= end && entry.due < due) {
                due = entry.due;
                next = id;
            }
        }
        // Ids start at 1, so 0 means nothing is due.
        if (next == 0) {
            break;
        }
        // Set before the call, so that a timer started in the callback counts from this moment.
        // The next round searches the map afresh and fires it too if it falls due by the end.
        m_now = due;
        Entry &entry = m_entries.at(next);
        // A copy, because the entry may be gone during the call: a one-shot is erased below, and a
        // repeating timer may stop itself.
        std::function<void()> callback = entry.callback;
        if (entry.singleShot) {
            m_entries.erase(next);
        } else {
            // A zero interval would fire for ever within one advance: step at least 1 ms.
            entry.due += std::max(1, entry.interval);
        }
        callback();
    }
    m_now = end;
}
