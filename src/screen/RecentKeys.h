#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/Clock.h"
#include "screen/KeyNames.h"

// The keys pressed in the last three seconds, for the on-screen key overlay: a ring of 20
// records, each the key's name, the action it ran and when.

struct RecentKeyEvent
{
    KeyNameEntry entry; // keyName: the key; label: the action; key: the physical key
    Clock::TimePoint time;
};

class RecentKeyLog
{
public:
    static constexpr int capacity = 20;
    static constexpr std::chrono::microseconds holdTime { 3'000'000 };

    // Stores the record in the slot at the write index, which moves on (modulo 20).
    void record(KeyNameEntry entry, Clock::TimePoint time);
    // Empties every slot whose record is older than the hold time.
    void purge(Clock::TimePoint now);
    // The records no older than the hold time, in slot order.
    std::vector<RecentKeyEvent> live(Clock::TimePoint now) const;

    int writeIndex() const { return m_writeIndex; }
    const std::optional<RecentKeyEvent> &slot(int index) const { return m_slots.at(size_t(index)); }

private:
    std::array<std::optional<RecentKeyEvent>, capacity> m_slots;
    int m_writeIndex = 0;
};

RecentKeyLog &recentKeyLog();
void recordRecentKey(RecentKeyLog &log, KeyNameEntry entry); // at Clock::now()
void purgeRecentKeys(RecentKeyLog &log);

void resetRecentKeysForTesting();
