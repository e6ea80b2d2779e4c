#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "core/Observable.h"
#include "playback/VisualizerProcessing.h"

// Finds onsets in the raw spectrum frames, names each beat by its strongest range and
// keeps a smoothed tempo that also spaces the beats it accepts. Runs only while
// beatDetectionEnabled is on.

enum class BeatType { kick, snare, hat, unknown };
QString beatTypeName(BeatType type); // "BeatType.kick", ...

// Beat times come from a steady clock, so a change of the wall clock cannot make a
// negative or huge interval; tests set their own source.
namespace BeatClock {
using TimePoint = std::chrono::steady_clock::time_point;
TimePoint now();
void setSource(std::function<TimePoint()> source); // an empty source restores the real one
} // namespace BeatClock

extern Observable<bool> beatDetectionEnabled; // false
extern Observable<bool> beatBlending; // true
extern FloatList previousSpectrum; // 256 zeros
extern Observable<bool> beatDetected;
extern Observable<std::optional<double>> currentBpm;
extern Observable<std::optional<BeatType>> lastBeatType;
extern std::vector<int> beatIntervals; // milliseconds, at most 12
extern std::deque<BeatClock::TimePoint> beatTimes; // the last 5 seconds
extern std::optional<BeatClock::TimePoint> lastBeatTime;

void detectBeat(const FloatList &spectrum);
bool detectOnset(const FloatList &previous, const FloatList &current, double threshold);
double dynamicThreshold(const FloatList &frame);
FloatList blendWithPrevious(const FloatList &previous, const FloatList &current);
BeatType classifyBeat(const FloatList &frame);
double bandMean(const FloatList &frame, double lowHz, double highHz);
void registerBeat();
void pruneBeatTimes();

void resetBeatDetectorForTesting();
