#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <QList>

// The random titles of the random button and radio mode: uniform over the media list, or
// weighted towards the most played titles ([Settings] RandomSongPopularityPreference 1 to
// 10). Every pick draws from a new generator seeded from the system's randomness, unless a
// test fixed the seed.

int pickRandomSelection(); // -1 before the start-up is complete
int pickRandomTrack(); // uniform; -1 before the start-up is complete
int pickWeightedRandomTrack(); // by popularity
// A whole number in [low, high) of the two bounds (in either order); 0 when the larger is 0.
int randomInRange(int a, int b);
double randomUnit(); // uniform in [0, 1)

// {media-list index, play count} of every filled entry, most played first.
QList<std::pair<int, qint64>> weightedPickCandidates();
// The popularity position for a uniform u in [0, 1): u raised to w / 2 + 1 (w the clamped
// preference), scaled to the list length n and rounded down.
int weightedPickIndex(double u, int preference, int n);

// Tests: one generator with a fixed seed for every pick from now on; nothing: back to new
// generators.
void seedRandomPicksForTesting(std::optional<std::uint64_t> seed);
