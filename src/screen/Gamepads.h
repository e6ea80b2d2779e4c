#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class GamepadBackend;

// Up to four game controllers beside the keyboard. Every control of a pad has a name of
// "JOY", the pad index + 1 and a suffix (JOY1_BUTTON1, JOY2_STICK2_LEFT ...), bound to a
// button action in the key-bindings file like a key name. The pads are polled every
// 250 ms while the home page is up; each control pressed or deflected past its threshold
// at a poll runs its bound action once, so a held control repeats four times a second.
// Controller input does not go through handleKeyEvent: it is not shown in the recent-key
// overlay and does not count as activity for the screen-saver idle timer.

enum class GamepadBatteryType { disconnected, wired, alkaline, nickelMetalHydride, unknown };
enum class GamepadBatteryLevel { empty, low, medium, full, unknown };
// From XInput's battery type and level bytes (0 to 3; any other value is unknown).
GamepadBatteryType gamepadBatteryType(quint8 type);
GamepadBatteryLevel gamepadBatteryLevel(quint8 level);
QString gamepadBatteryLevelName(GamepadBatteryLevel level);

// The controller layer that is read and driven; none (the start value) reads no pads.
void setGamepadBackend(GamepadBackend *backend);
GamepadBackend *gamepadBackend();

// The pads found connected, in the order found.
extern QList<int> connectedGamepads;
// The control names of the running poll, first in first out.
extern QStringList gamepadControlQueue;
// True while a poll cycle runs; a tick meanwhile is skipped.
extern bool gamepadPollBusy;

// deadZone / 100 x 255 and deadZone / 100 x 32768, computed once, at their first use.
double triggerThreshold();
double stickThreshold();

// Tries pads 0 to 3 and appends the connected ones not listed yet to connectedGamepads.
void detectGamepads();
// Starts the 250 ms poll when a pad is connected. Without one it says that polling is off
// and watches, every 250 ms and without a log line, for a pad to be plugged in; the first
// one found runs the detection and starts the poll.
QCoro::Task<> startGamepadPolling();
// Stops the poll and the watch for a pad.
void stopGamepadPolling();
bool gamepadPollingActive();
bool gamepadPlugWatchActive();
// One poll cycle: drops the pads that went, detects again when none is left or another
// pad was plugged in, reads every pad and then runs the queued controls' actions one
// after another.
QCoro::Task<> pollGamepads();
// Reads one pad and queues the names of its active controls.
void pollGamepad(int pad);
void queueGamepadControl(bool pressed, const QString &controlName, const QString &message);
bool isGamepadDisconnected(int pad);
// The battery level's name of a connected pad; nothing when it is not connected.
std::optional<QString> readGamepadBattery(int pad);
// Vibrates pad 0 for the duration: motor 0 the left, 1 the right, 2 both (values outside
// count as the nearest). The motors always run at full strength.
QCoro::Task<> rumble(int durationMs, int motor, int strength);

void resetGamepadsForTesting();
