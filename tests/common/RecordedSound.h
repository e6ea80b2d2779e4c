#pragma once

#include <functional>
#include <vector>

#include <QList>

#include "PrivateSoundServer.h"

// What a recording of the sink holds, read in short windows: where a title's tone is
// heard, the time between two titles, and the drop-outs inside one.

// 20 ms of the recording: short enough to time a gap, long enough for a tone's level.
inline constexpr size_t levelWindow = PrivateSoundServer::sampleRate / 50;
// Below this level (of 32767) a window or a sample is quiet: a null sink records exact
// zeros where nothing plays.
inline constexpr double quietLevel = 5.0;

inline double windowsMs(size_t windows)
{
    return double(windows) * 1000.0 * levelWindow / PrivateSoundServer::sampleRate;
}

// The level of each whole 20 ms window from a sample on: window k covers samples
// [from + k * levelWindow, from + (k + 1) * levelWindow). Of all sound, or of one tone.
std::vector<double> windowLevels(const std::vector<qint16> &samples, size_t from);
std::vector<double> windowToneLevels(
    const std::vector<qint16> &samples, size_t from, double frequency);

// A run of windows: the first and how many.
struct WindowRun
{
    size_t first = 0;
    size_t length = 0;
};
// The runs of at least the given length of windows whose level meets the condition.
std::vector<WindowRun> runsWhere(
    const std::vector<double> &levels, const std::function<bool(double)> &holds, size_t minLength);

// One title giving way to another, in windows counted from the recording's "from": the
// last window where the title's tone was heard and the first of the next title's, and
// the time between them in which neither was, of which the silent part (every sound
// below quietLevel).
struct TitleChange
{
    int fromTone = 0; // index into the tones
    int toTone = 0;
    size_t lastHeard = 0;
    size_t nextHeard = 0;
    double gapMs = 0;
    double silentMs = 0;
};
// Every change from one title's tone to another's in the recording from a sample on; a
// window belongs to the tone whose level there is the highest above heardLevel.
std::vector<TitleChange> titleChanges(
    const std::vector<qint16> &samples, size_t from, const QList<double> &tones, double heardLevel);

// The drop-outs inside a sound: runs of at least minMs of samples below quietLevel
// between the first and the last louder sample of [from, to); their lengths in ms.
std::vector<double> dropoutsMs(
    const std::vector<qint16> &samples, size_t from, size_t to, double minMs);
