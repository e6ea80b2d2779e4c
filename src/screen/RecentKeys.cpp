/*
 * Keeps key records in a fixed ring of slots, where age decides what is still shown.
 */
#include "screen/RecentKeys.h"

void RecentKeyLog::record(KeyNameEntry entry, Clock::TimePoint time)
{
    m_slots.at(size_t(m_writeIndex)) = RecentKeyEvent { std::move(entry), time };
    // After slot 19 the index returns to 0, so the 21st record replaces the first.
    m_writeIndex = (m_writeIndex + 1) % capacity;
}

void RecentKeyLog::purge(Clock::TimePoint now)
{
    for (std::optional<RecentKeyEvent> &slot : m_slots) {
        // The exact opposite of the test in live(): a record aged exactly three seconds stays.
        if (slot && now - slot->time > holdTime) {
            slot.reset();
        }
    }
}

std::vector<RecentKeyEvent> RecentKeyLog::live(Clock::TimePoint now) const
{
    std::vector<RecentKeyEvent> records;
    for (const std::optional<RecentKeyEvent> &slot : m_slots) {
        if (slot && now - slot->time <= holdTime) {
            records.push_back(*slot);
        }
    }
    // Once the ring has wrapped, slot order is no longer time order.
    return records;
}

RecentKeyLog &recentKeyLog()
{
    static RecentKeyLog log;
    return log;
}

void recordRecentKey(RecentKeyLog &log, KeyNameEntry entry)
{
    log.record(std::move(entry), Clock::now());
}

void purgeRecentKeys(RecentKeyLog &log) { log.purge(Clock::now()); }

void resetRecentKeysForTesting() { recentKeyLog() = RecentKeyLog(); }
