/*
 * Turns recorded samples into levels per window and finds runs, title changes and drop-outs in
 * them. Window levels feed runsWhere() and titleChanges(), whereas dropoutsMs() looks at single
 * samples for finer timing. Window numbers count from the "from" sample, so results can be
 * compared only when they share that start.
 */
#include "RecordedSound.h"

#include <cmath>
#include <cstdlib>

namespace {

// Samples that do not fill a last window are left out: 1000 samples in windows of 441 give two
// levels, and 118 samples go unused.
template <typename Level>
std::vector<double> levelsOf(const std::vector<qint16> &samples, size_t from, Level level)
{
    std::vector<double> levels;
    for (size_t at = from; at + levelWindow <= samples.size(); at += levelWindow) {
        levels.push_back(level(at, at + levelWindow));
    }
    return levels;
}

} // namespace

std::vector<double> windowLevels(const std::vector<qint16> &samples, size_t from)
{
    return levelsOf(samples, from, [&](size_t a, size_t b) { return rmsLevel(samples, a, b); });
}

std::vector<double> windowToneLevels(
    const std::vector<qint16> &samples, size_t from, double frequency)
{
    return levelsOf(
        samples, from, [&](size_t a, size_t b) { return toneLevel(samples, a, b, frequency); });
}

// Each run is taken at its full length and then dropped if too short. With a condition of "below
// 5" and a minimum of 2, the levels 0 0 9 0 give one run, first 0 and length 2.
std::vector<WindowRun> runsWhere(
    const std::vector<double> &levels, const std::function<bool(double)> &holds, size_t minLength)
{
    std::vector<WindowRun> runs;
    size_t at = 0;
    while (at < levels.size()) {
        if (!holds(levels[at])) {
            ++at;
            continue;
        }
        const size_t first = at;
        while (at < levels.size() && holds(levels[at])) {
            ++at;
        }
        if (at - first >= minLength) {
            runs.push_back({ first, at - first });
        }
    }
    return runs;
}

std::vector<TitleChange> titleChanges(
    const std::vector<qint16> &samples, size_t from, const QList<double> &tones, double heardLevel)
{
    std::vector<std::vector<double>> levels;
    for (const double tone : tones) {
        levels.push_back(windowToneLevels(samples, from, tone));
    }
    const std::vector<double> all = windowLevels(samples, from);
    std::vector<TitleChange> changes;
    // No tone heard yet, so the first title found is not reported as a change.
    int current = -1;
    size_t lastHeard = 0;
    for (size_t w = 0; w < all.size(); ++w) {
        int loudest = -1;
        for (int t = 0; t < int(tones.size()); ++t) {
            // On equal levels the tone earlier in the list wins.
            if (levels[size_t(t)][w] > heardLevel
                && (loudest < 0 || levels[size_t(t)][w] > levels[size_t(loudest)][w])) {
                loudest = t;
            }
        }
        // Windows without a tone leave the current title as it is, so a pause within one title is
        // no change.
        if (loudest < 0) {
            continue;
        }
        if (current >= 0 && loudest != current) {
            // Only the windows strictly between count: last heard in 10 and next in 14 leaves 11
            // to 13, a gap of 60 ms.
            TitleChange change { current, loudest, lastHeard, w, windowsMs(w - lastHeard - 1), 0 };
            size_t silent = 0;
            // Measured on all sound, so the silent part is shorter than the gap when something
            // else plays in it.
            for (size_t between = lastHeard + 1; between < w; ++between) {
                silent += all[between] < quietLevel ? 1 : 0;
            }
            change.silentMs = windowsMs(silent);
            changes.push_back(change);
        }
        current = loudest;
        lastHeard = w;
    }
    return changes;
}

std::vector<double> dropoutsMs(
    const std::vector<qint16> &samples, size_t from, size_t to, double minMs)
{
    to = std::min(to, samples.size());
    const auto loud = [&](size_t i) { return std::abs(int(samples[i])) >= quietLevel; };
    // Silence before and after the sound is trimmed first, as it is no drop-out.
    while (from < to && !loud(from)) {
        ++from;
    }
    while (to > from && !loud(to - 1)) {
        --to;
    }
    const double msPerSample = 1000.0 / PrivateSoundServer::sampleRate;
    std::vector<double> dropouts;
    size_t at = from;
    while (at < to) {
        if (loud(at)) {
            ++at;
            continue;
        }
        const size_t first = at;
        while (at < to && !loud(at)) {
            ++at;
        }
        const double ms = double(at - first) * msPerSample;
        // A wave is briefly quiet at each zero crossing too; minMs must be long enough to sift
        // those runs out.
        if (ms >= minMs) {
            dropouts.push_back(ms);
        }
    }
    return dropouts;
}
