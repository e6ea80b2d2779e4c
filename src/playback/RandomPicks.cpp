/*
 * Draws media-list indices for random play, either evenly or leaning towards titles with higher
 * play counts. pickRandomSelection chooses between the two by randomSongPopularityPreference. The
 * weighted way sorts the filled entries by play count, turns one uniform number into a place in
 * that order and maps the place back to a media-list index. A result of -1 means that no pick
 * could be made.
 */
#include "playback/RandomPicks.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/Log.h"
#include "core/StartupSignals.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "settings/Settings.h"

namespace {

std::optional<std::mt19937_64> seededGenerator;

template <typename Draw> auto drawFromGenerator(Draw draw)
{
    // Handed out by reference, so the seeded generator's state runs on from one pick to the next.
    if (seededGenerator) {
        return draw(*seededGenerator);
    }
    std::random_device device;
    std::mt19937_64 generator((std::uint64_t(device()) << 32) ^ device());
    return draw(generator);
}

} // namespace

int randomInRange(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (high == 0 || high == low) {
        return high == 0 ? 0 : low;
    }
    // The distribution includes both its bounds, hence span - 1: bounds 5 and 2 give low 2, span 3
    // and results 2 to 4.
    return low + drawFromGenerator([span = high - low](std::mt19937_64 &g) {
        return std::uniform_int_distribution<int>(0, span - 1)(g);
    });
}

double randomUnit()
{
    return drawFromGenerator(
        [](std::mt19937_64 &g) { return std::uniform_real_distribution<double>(0.0, 1.0)(g); });
}

int pickRandomTrack()
{
    if (!startupComplete) {
        return -1;
    }
    const int index = randomInRange(0, trackCount);
    logAtLevel(
        5, [&] { return QStringLiteral("RANDOM:\tSelected track#\t") + QString::number(index); });
    return index;
}

QList<std::pair<int, qint64>> weightedPickCandidates()
{
    QList<std::pair<int, qint64>> candidates;
    candidates.reserve(mediaList.size());
    for (int i = 0; i < mediaList.size(); ++i) {
        const TrackRecord &entry = mediaList.at(i);
        if (entry.trackId == 0 && !entry.filename) {
            continue;
        }
        candidates.append({ i, entry.trackPlayCount.value_or(0) });
    }
    // Stable, so titles with equal counts keep their media-list order.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const auto &a, const auto &b) { return a.second > b.second; });
    return candidates;
}

int weightedPickIndex(double u, int preference, int n)
{
    const int w = std::clamp(preference, 0, 10);
    // An exponent above 1 pulls places towards 0: with n 100 and u 0.5, preference 0 gives place
    // 50, preference 2 gives 0.25 and place 25.
    const double r = w == 0 ? u : std::pow(u, w * 0.5 + 1.0);
    // Rounded down over all n places: rounding up over n - 1 would never give place 0, the
    // most played title that the preference favours most.
    const int position = static_cast<int>(std::floor(r * n));
    return std::clamp(position, 0, std::max(0, n - 1));
}

int pickWeightedRandomTrack()
{
    const QList<std::pair<int, qint64>> candidates = weightedPickCandidates();
    if (candidates.isEmpty()) {
        return -1;
    }
    int position
        = weightedPickIndex(randomUnit(), randomSongPopularityPreference, int(mediaList.size()));
    // The place was scaled to the whole media list, but the candidates leave out unfilled entries,
    // so it can lie past their end.
    position = std::clamp(position, 0, int(candidates.size()) - 1);
    logAtLevel(5, [&] {
        return QStringLiteral("RANDOM:\tSelected (weighted) track#\t") + QString::number(position);
    });
    return candidates.at(position).first;
}

int pickRandomSelection()
{
    if (!startupComplete) {
        return -1;
    }
    return randomSongPopularityPreference < 1 ? pickRandomTrack() : pickWeightedRandomTrack();
}

void seedRandomPicksForTesting(std::optional<std::uint64_t> seed)
{
    if (seed) {
        seededGenerator.emplace(*seed);
    } else {
        seededGenerator.reset();
    }
}
