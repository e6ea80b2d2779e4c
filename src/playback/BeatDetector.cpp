/*
 * Turns successive spectrum frames into beats, a beat type and a smoothed tempo. detectBeat
 * derives a threshold from the frame and passes both to detectOnset, which looks for a bin that
 * has risen enough since the previous frame. On a hit, registerBeat updates the interval history
 * and currentBpm, and classifyBeat names the beat. The tempo feeds back into detectOnset as the
 * minimum spacing between beats. All of this state is global, so frames have to arrive one after
 * another and in order.
 */
#include "playback/BeatDetector.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QStringList>

#include "core/Clock.h"
#include "core/Log.h"
#include "core/StartValues.h"

Observable<bool> beatDetectionEnabled(false);
Observable<bool> beatBlending(true);
FloatList previousSpectrum(256, 0.0f);
Observable<bool> beatDetected(false);
Observable<std::optional<double>> currentBpm;
Observable<std::optional<BeatType>> lastBeatType;
std::vector<int> beatIntervals;
std::deque<BeatClock::TimePoint> beatTimes;
std::optional<BeatClock::TimePoint> lastBeatTime;

namespace {

constexpr double nyquistHz = 22050.0;
constexpr double defaultBpm = 120.0;
// Intervals outside this range give no tempo: 200 ms is 300 BPM and 2500 ms is 24 BPM.
constexpr int minIntervalMs = 200;
constexpr int maxIntervalMs = 2500;
constexpr size_t keptIntervals = 12;
constexpr auto beatWindow = std::chrono::microseconds(5'000'000);

std::function<BeatClock::TimePoint()> clockSource;

int wholeMs(BeatClock::TimePoint::duration d)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// The trace lines of every frame and beat are built only when they are written.
bool tracing() { return debugLevel >= 6; }

QString bpmText()
{
    return currentBpm.value() ? QString::number(*currentBpm.value(), 'f', 1) : QStringLiteral("–");
}

} // namespace

QString beatTypeName(BeatType type)
{
    switch (type) {
    case BeatType::kick:
        return QStringLiteral("BeatType.kick");
    case BeatType::snare:
        return QStringLiteral("BeatType.snare");
    case BeatType::hat:
        return QStringLiteral("BeatType.hat");
    case BeatType::unknown:
        break;
    }
    return QStringLiteral("BeatType.unknown");
}

BeatClock::TimePoint BeatClock::now()
{
    return clockSource ? clockSource() : std::chrono::steady_clock::now();
}

void BeatClock::setSource(std::function<TimePoint()> source) { clockSource = std::move(source); }

void detectBeat(const FloatList &spectrum)
{
    if (!beatDetectionEnabled.value()) {
        return;
    }
    // An all-zero previous frame offers nothing to compare with, as any sound would be a huge rise
    // over it. The new frame is only stored, and detection starts with the next one.
    if (std::all_of(
            previousSpectrum.begin(), previousSpectrum.end(), [](float v) { return v == 0.0f; })) {
        previousSpectrum = spectrum;
        return;
    }
    // Blending damps a rise before it is tested: a bin that doubles comes out at 0.7 + 0.3 × 2 =
    // 1.3 times its previous value.
    const FloatList frame
        = beatBlending.value() ? blendWithPrevious(previousSpectrum, spectrum) : spectrum;
    const double threshold = dynamicThreshold(frame);
    beatDetected = detectOnset(previousSpectrum, frame, threshold);
    if (tracing()) {
        logTraceMessage(
            QStringLiteral("[Threshold] dynamic = ") + QString::number(threshold, 'f', 3));
    }
    // Stored after the comparison, and unblended, so that smoothing doesn't build up from frame to
    // frame.
    previousSpectrum = spectrum;
}

double dynamicThreshold(const FloatList &frame)
{
    if (frame.empty()) {
        return 1.0;
    }
    const double n = double(frame.size());
    const double mean = std::accumulate(frame.begin(), frame.end(), 0.0) / n;
    double variance = 0.0;
    for (float v : frame) {
        variance += (v - mean) * (v - mean);
    }
    variance /= n;
    // The more uneven the spectrum, the larger the rise a beat needs: a standard deviation of 0.5
    // gives 1.35, and a flat frame gives 1.0.
    return std::clamp(0.7 * std::sqrt(variance) + 1.0, 0.5, 2.5);
}

FloatList blendWithPrevious(const FloatList &previous, const FloatList &current)
{
    // The result has the size of the previous frame; bins that the current one lacks count as 0.
    FloatList blended(previous.size(), 0.0f);
    for (size_t j = 0; j < previous.size(); ++j) {
        const double now = j < current.size() ? current[j] : 0.0;
        blended[j] = float(0.7 * previous[j] + 0.3 * now);
    }
    return blended;
}

bool detectOnset(const FloatList &previous, const FloatList &current, double threshold)
{
    if (previous.size() != current.size() || current.empty()) {
        return false;
    }
    const auto now = BeatClock::now();
    const double bpm = currentBpm.value().value_or(defaultBpm);
    // A new beat must be at least 0.3 of a beat length after the last: at 120 BPM a beat lasts 500
    // ms, so the spacing is 150 ms. The default tempo serves until one has been measured.
    const long spacingMs = std::lround(0.3 * 60000.0 / bpm);
    if (lastBeatTime && wholeMs(now - *lastBeatTime) < spacingMs) {
        return false;
    }
    const int n = int(current.size());
    // The bins are taken to divide 0 to 22050 Hz evenly. With 256 bins each is about 86 Hz wide,
    // so the search covers bins 0 to 139.
    const double binHz = nyquistHz / n;
    const int first = std::clamp(int(std::floor(20.0 / binHz)), 0, n - 1);
    const int last = std::clamp(int(std::ceil(12000.0 / binHz)), 0, n - 1);
    for (int j = first; j < last; ++j) {
        // The small offset prevents division by zero, and the 0.01 floor keeps tiny values in near
        // silence from counting as beats, however large their ratio.
        const double ratio = (current[j] + 1e-6) / (previous[j] + 1e-6);
        if (ratio > threshold && current[j] > 0.01) {
            // The first bin that qualifies settles the frame, so one frame gives at most one beat.
            registerBeat();
            lastBeatType = classifyBeat(current);
            if (tracing()) {
                logTraceMessage(QStringLiteral("[BEAT] Type: ")
                    + beatTypeName(*lastBeatType.value()) + QStringLiteral(", BPM: ") + bpmText());
            }
            return true;
        }
    }
    return false;
}

double bandMean(const FloatList &frame, double lowHz, double highHz)
{
    const int n = int(frame.size());
    if (n == 0) {
        return 0.0;
    }
    const double binHz = nyquistHz / n;
    // Rounding outwards gives even a narrow band some bins, and both ends are included. With 256
    // bins, 20 to 150 Hz covers bins 0 to 2 and 150 to 1000 Hz covers bins 1 to 12, so
    // neighbouring bands can share bins.
    const int low = std::clamp(int(std::floor(lowHz / binHz)), 0, n - 1);
    const int high = std::clamp(int(std::ceil(highHz / binHz)), 0, n - 1);
    if (high < low) {
        return 0.0;
    }
    double sum = 0.0;
    for (int j = low; j <= high; ++j) {
        sum += frame[size_t(j)];
    }
    return sum / (high - low + 1);
}

BeatType classifyBeat(const FloatList &frame)
{
    const double k = bandMean(frame, 20, 150);
    const double s = bandMean(frame, 150, 1000);
    const double h = bandMean(frame, 4000, 12000);
    // Each comparison is strict, so a tie for the strongest band ends as unknown.
    if (k > s && k > h) {
        return BeatType::kick;
    }
    if (s > k && s > h) {
        return BeatType::snare;
    }
    if (h > k && h > s) {
        return BeatType::hat;
    }
    return BeatType::unknown;
}

void registerBeat()
{
    const auto now = BeatClock::now();
    // Set even when the interval is rejected below, because the spacing test in detectOnset counts
    // from every registered beat.
    lastBeatTime = now;
    if (tracing()) {
        const auto wallMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
                  .count();
        logTraceMessage(QStringLiteral("--- registerBeat() called at %1 ---").arg(wallMs));
        logTraceMessage(QStringLiteral("Current queue length = %1").arg(beatTimes.size()));
    }
    if (beatTimes.empty()) {
        logAtLevel(QStringLiteral(
                       "ℹ️ First beat registered — waiting for next beat to calculate BPM."),
            5);
    } else {
        const int interval = wholeMs(now - beatTimes.back());
        if (tracing()) {
            logTraceMessage(QStringLiteral("Raw interval = %1 ms").arg(interval));
        }
        // A rejected beat isn't added to beatTimes, so it doesn't become the reference for the
        // next interval. With beats at 0, 150 and 500 ms, the second is rejected and the third
        // measures 500 ms from the first.
        if (interval < minIntervalMs || interval > maxIntervalMs) {
            if (tracing()) {
                logTraceMessage(QStringLiteral("❌ Interval rejected (%1 ms, skipping BPM update)")
                                    .arg(interval));
            }
            pruneBeatTimes();
            return;
        }
        if (!beatIntervals.empty()) {
            const double mean = std::accumulate(beatIntervals.begin(), beatIntervals.end(), 0.0)
                / double(beatIntervals.size());
            // With a mean of 500 ms, an interval above 900 or below 275 clears the history, so
            // that old intervals don't hold back the new tempo's median.
            if (interval > 1.8 * mean || interval < 0.55 * mean) {
                logAtLevel(
                    QStringLiteral("⚠️ Tempo shift detected → resetting interval history"),
                    5);
                beatIntervals.clear();
            }
        }
        if (tracing()) {
            logTraceMessage(QStringLiteral("✅ Beat registered. Interval = %1 ms → BPM = %2")
                                .arg(interval)
                                .arg(60000.0 / interval, 0, 'f', 1));
        }
        beatIntervals.push_back(interval);
        if (beatIntervals.size() > keptIntervals) {
            beatIntervals.erase(beatIntervals.begin(), beatIntervals.end() - keptIntervals);
        }
        std::vector<int> sorted = beatIntervals;
        std::sort(sorted.begin(), sorted.end());
        // The median keeps one stray interval from moving the tempo much. For an even count it is
        // the upper middle value: 480, 500, 520, 900 gives 520.
        const int median = sorted[sorted.size() / 2];
        const double newBpm = std::clamp(60000.0 / median, 30.0, 300.0);
        if (tracing()) {
            QStringList listed;
            for (int value : beatIntervals) {
                listed << QString::number(value);
            }
            logTraceMessage(QStringLiteral("Median intervals: [")
                + listed.join(QStringLiteral(", ")) + QStringLiteral("]"));
            logTraceMessage(QStringLiteral("🎵 Computed new BPM = ") + QString::number(newBpm));
        }
        // Each beat moves the tempo a fifth of the way: from 120 towards 150 gives 126. The first
        // measurement is taken whole.
        currentBpm = 0.8 * currentBpm.value().value_or(newBpm) + 0.2 * newBpm;
        if (tracing()) {
            logTraceMessage(QStringLiteral("💫 Smoothed BPM = ") + bpmText());
        }
    }
    beatTimes.push_back(now);
    pruneBeatTimes();
}

void pruneBeatTimes()
{
    const auto now = BeatClock::now();
    // Times are appended in order, so the oldest is in front and the loop can stop at the first
    // one inside the window.
    while (!beatTimes.empty() && now - beatTimes.front() > beatWindow) {
        beatTimes.pop_front();
    }
    if (tracing()) {
        logTraceMessage(QStringLiteral("Queue now has %1 entries").arg(beatTimes.size()));
    }
}

namespace {

// Has to stay below the variables it lists: globals in one source file are initialised in order of
// definition.
const StartValues startValues { beatDetectionEnabled, beatBlending, beatDetected, currentBpm,
    lastBeatType, beatIntervals, beatTimes, lastBeatTime };

} // namespace

void resetBeatDetectorForTesting()
{
    startValues.restore();
    // Not among startValues, so it is reset by hand; the zeros make detectBeat only store the next
    // frame.
    previousSpectrum.assign(256, 0.0f);
    BeatClock::setSource({});
}
