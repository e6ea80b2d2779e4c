/*
 * Turns the state of up to four pads into control names and runs the actions bound to them. A
 * timer starts pollGamepads, which refreshes the backend, keeps connectedGamepads current, lets
 * pollGamepad append names to gamepadControlQueue and then empties that queue one awaited action
 * at a time. gamepadPollBusy holds back later ticks while an action is still waiting. With no pad
 * listed, a second timer watches for one and hands over to the poll. startGamepadPolling goes by
 * the list alone, so without an earlier detection it begins with that watch.
 */
#include "screen/Gamepads.h"

#include <algorithm>
#include <array>

#include <QTimer>

#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "platform/GamepadBackend.h"
#include "screen/ButtonAction.h"
#include "screen/KeyHandling.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

QList<int> connectedGamepads;
QStringList gamepadControlQueue;
bool gamepadPollBusy = false;

namespace {

constexpr int pollIntervalMs = 250;
constexpr quint16 fullStrength = 65535;

const QString gamepadTag = QStringLiteral("GAMEPAD: 🕹️ ");

GamepadBackend *backend = nullptr;
// Both limits stay empty until their first use and are then kept, so a later change of deadZone
// has no effect until a reset empties them.
std::optional<double> triggerLimit;
std::optional<double> stickLimit;
// Both are deleted later, never from inside their own tick.
QTimer *gamepadPollTimer = nullptr;
QTimer *gamepadPlugTimer = nullptr;

// One digital button: its bit in the pad's button mask, the ending of its control name and the
// line logged when it is down.
struct ButtonControl
{
    quint16 bit;
    const char *suffix;
    const char *message;
};

// In the order the names are queued.
constexpr std::array<ButtonControl, 14> buttonControls { {
    { GamepadButton::a, "_BUTTON1", "Button A is pressed" },
    { GamepadButton::b, "_BUTTON2", "Button B is pressed" },
    { GamepadButton::x, "_BUTTON3", "Button X is pressed" },
    { GamepadButton::y, "_BUTTON4", "Button Y is pressed" },
    { GamepadButton::leftShoulder, "_BUTTON5", "Button Left_Shoulder is pressed" },
    { GamepadButton::rightShoulder, "_BUTTON6", "Button Right_Shoulder is pressed" },
    { GamepadButton::back, "_BUTTON7", "Button Back is pressed" },
    { GamepadButton::start, "_BUTTON8", "Button Start is pressed" },
    { GamepadButton::leftThumb, "_BUTTON9", "Button Left Thumb is pressed" },
    { GamepadButton::rightThumb, "_BUTTON10", "Button Right Thumb is pressed" },
    { GamepadButton::dpadUp, "_POV_UP", "Button DPAD_UP is pressed" },
    { GamepadButton::dpadDown, "_POV_DOWN", "Button DPAD_DOWN is pressed" },
    { GamepadButton::dpadLeft, "_POV_LEFT", "Button DPAD_LEFT is pressed" },
    { GamepadButton::dpadRight, "_POV_RIGHT", "Button DPAD_RIGHT is pressed" },
} };

// Without a backend a blank state comes back, so callers need no null check before they read a
// pad.
GamepadState readPad(int pad) { return backend ? backend->readState(pad) : GamepadState {}; }

void refreshPads()
{
    if (backend) {
        backend->update();
    }
}

// Takes the pointer by reference to null it, because gamepadPollingActive and
// gamepadPlugWatchActive judge by the pointer alone. The deferred deletion matters for
// watchForPlug, which stops the very timer that called it.
void stopTimer(QTimer *&timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
}

// The first tick comes one interval after the start, not at once. The timer has no parent, so
// stopTimer has to release it, and as the connection's context object it takes the tick with it.
QTimer *startTimer(const std::function<void()> &tick)
{
    auto *timer = new QTimer;
    timer->setInterval(pollIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, tick);
    timer->start();
    return timer;
}

// An earlier poll timer is stopped first; otherwise two would tick, with only the newer one
// reachable through the pointer.
void startPollTimer()
{
    stopTimer(gamepadPollTimer);
    gamepadPollTimer = startTimer(
        [] { startDetached(pollGamepads(), QStringLiteral("GAMEPAD: pollGamepads")); });
}

bool anyPadConnected()
{
    for (int pad = 0; pad < GamepadBackend::padCount; ++pad) {
        if (readPad(pad).connected) {
            return true;
        }
    }
    return false;
}

// A pad plugged in while none was connected at the home page's start: quiet until one
// shows, then the detection runs with its log lines and the poll takes over.
void watchForPlug()
{
    // A failed check is logged and leaves the watch running, so the next tick tries again.
    try {
        refreshPads();
        if (!anyPadConnected()) {
            return;
        }
    } catch (const std::exception &error) {
        logAtLevel(
            gamepadTag + QStringLiteral("Gamepad check failed: ") + QString::fromUtf8(error.what()),
            4);
        return;
    }
    stopTimer(gamepadPlugTimer);
    detectGamepads();
    if (!connectedGamepads.isEmpty()) {
        startPollTimer();
    }
}

// The list is asked first, so listed pads are not read again. With pad 0 listed and pad 2 just
// plugged in, pad 0 is skipped, pad 1 reads as absent and pad 2 ends the search.
bool unlistedPadConnected()
{
    for (int pad = 0; pad < GamepadBackend::padCount; ++pad) {
        if (!connectedGamepads.contains(pad) && readPad(pad).connected) {
            return true;
        }
    }
    return false;
}

// One thumbstick axis: the positive direction above the threshold, else the negative one
// below minus the threshold.
struct StickAxis
{
    int value;
    const char *positiveSuffix;
    const char *negativeSuffix;
    const char *stick;
    const char *positiveWord;
    const char *negativeWord;
};

// Queues at most one name per axis. With a threshold of 6553.6, a value of 7000 gives the positive
// suffix, -7000 the negative one, and 6553 or -6553 nothing.
void queueStickAxis(const QString &prefix, const StickAxis &axis)
{
    const double threshold = stickThreshold();
    bool positive;
    if (axis.value > threshold) {
        positive = true;
    } else if (axis.value < -threshold) {
        positive = false;
    } else {
        return;
    }
    const QString stick = QString::fromLatin1(axis.stick);
    const QString word = QString::fromLatin1(positive ? axis.positiveWord : axis.negativeWord);
    QString separator = QStringLiteral("\":\t");
    if (stick == QLatin1String("Stick 1") && word == QLatin1String("UP")) {
        separator = QStringLiteral(" :\t\"");
    } else if (stick == QLatin1String("Stick 1") && word == QLatin1String("DOWN")) {
        separator = QStringLiteral(":\t\"");
    }
    logAtLevel(QStringLiteral("\t\t\t 🕹️ ") + stick + u' ' + word
            + QStringLiteral(" deflection has exceeded minimum threshold of \"")
            + realText(threshold) + separator + QString::number(axis.value),
        5);
    gamepadControlQueue.append(
        prefix + QString::fromLatin1(positive ? axis.positiveSuffix : axis.negativeSuffix));
}

// The log text is put together before queueGamepadControl tests the flag, so it is built at each
// poll even with the trigger at rest.
void queueTrigger(const QString &prefix, int value, const char *side, const char *suffix)
{
    const double threshold = triggerThreshold();
    queueGamepadControl(value > threshold, prefix + QString::fromLatin1(suffix),
        QStringLiteral("🕹️ ") + QString::fromLatin1(side)
            + QStringLiteral(" Trigger button deflection has exceeded minimum threshold of \" ")
            + realText(threshold) + QStringLiteral(" :`t\"") + QString::number(value));
}

} // namespace

GamepadBatteryType gamepadBatteryType(quint8 type)
{
    switch (type) {
    case 0:
        return GamepadBatteryType::disconnected;
    case 1:
        return GamepadBatteryType::wired;
    case 2:
        return GamepadBatteryType::alkaline;
    case 3:
        return GamepadBatteryType::nickelMetalHydride;
    default:
        return GamepadBatteryType::unknown;
    }
}

GamepadBatteryLevel gamepadBatteryLevel(quint8 level)
{
    switch (level) {
    case 0:
        return GamepadBatteryLevel::empty;
    case 1:
        return GamepadBatteryLevel::low;
    case 2:
        return GamepadBatteryLevel::medium;
    case 3:
        return GamepadBatteryLevel::full;
    default:
        return GamepadBatteryLevel::unknown;
    }
}

QString gamepadBatteryLevelName(GamepadBatteryLevel level)
{
    switch (level) {
    case GamepadBatteryLevel::empty:
        return QStringLiteral("empty");
    case GamepadBatteryLevel::low:
        return QStringLiteral("low");
    case GamepadBatteryLevel::medium:
        return QStringLiteral("medium");
    case GamepadBatteryLevel::full:
        return QStringLiteral("full");
    case GamepadBatteryLevel::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

void setGamepadBackend(GamepadBackend *gamepads) { backend = gamepads; }

GamepadBackend *gamepadBackend() { return backend; }

// With deadZone 20 the limit is 20 / 100 x 255 = 51; the comparison is strict, so a trigger at 51
// is still at rest and 52 counts.
double triggerThreshold()
{
    if (!triggerLimit) {
        triggerLimit = deadZone / 100.0 * 255.0;
    }
    return *triggerLimit;
}

// With deadZone 20 this gives 6553.6. At deadZone 100 it is 32768, which no 16-bit axis value
// passes in either direction.
double stickThreshold()
{
    if (!stickLimit) {
        stickLimit = deadZone / 100.0 * 32768.0;
    }
    return *stickLimit;
}

// Only adds to the list: a pad that is gone is logged as disconnected here but stays listed until
// pollGamepads removes it.
void detectGamepads()
{
    refreshPads();
    for (int pad = 0; pad < GamepadBackend::padCount; ++pad) {
        const bool connected = readPad(pad).connected;
        if (connected) {
            // Comes before the append: when the battery read throws, the loop ends and this pad is
            // not added.
            readGamepadBattery(pad);
            if (!connectedGamepads.contains(pad)) {
                connectedGamepads.append(pad);
            }
        }
        logAtLevel(gamepadTag + QStringLiteral("Gamepad/Controller ") + QString::number(pad)
                + QStringLiteral(" is ")
                + (connected ? QStringLiteral("connected") : QStringLiteral("disconnected")) + u'.',
            2);
    }
    if (!connectedGamepads.isEmpty()) {
        logAtLevel(gamepadTag + QString::number(connectedGamepads.size())
                + QStringLiteral(" gamepads detected."),
            2);
    } else {
        logAtLevel(gamepadTag + QStringLiteral("No gamepads detected."), 2);
    }
    logAtLevel(gamepadTag + QStringLiteral("Joystick validation check complete."), 2);
}

// Reads no pad itself. If the list is empty although a pad is plugged in, the watch finds it at
// its first tick, one interval later.
QCoro::Task<> startGamepadPolling()
{
    if (!connectedGamepads.isEmpty()) {
        startPollTimer();
        co_return;
    }
    // Clears both timers first, so that a repeated call does not leave an older watch running.
    stopGamepadPolling();
    logAtLevel(gamepadTag + QStringLiteral("No Gamepad(s) detected. Gamepad polling disabled."), 2);
    logAtLevel(gamepadTag + QStringLiteral("Polling starts when a gamepad is plugged in."), 3);
    gamepadPlugTimer = startTimer(watchForPlug);
}

void stopGamepadPolling()
{
    stopTimer(gamepadPollTimer);
    stopTimer(gamepadPlugTimer);
}

bool gamepadPollingActive() { return gamepadPollTimer != nullptr; }

bool gamepadPlugWatchActive() { return gamepadPlugTimer != nullptr; }

QCoro::Task<> pollGamepads()
{
    // The flag stays up across the waits below, during which the event loop goes on and the timer
    // keeps ticking. Two cycles at once would share one queue and mix their actions.
    if (gamepadPollBusy) {
        co_return;
    }
    gamepadPollBusy = true;
    try {
        refreshPads();
        // A copy to walk through, since the loop removes entries from connectedGamepads.
        const QList<int> listed = connectedGamepads;
        for (const int pad : listed) {
            if (isGamepadDisconnected(pad)) {
                connectedGamepads.removeAll(pad);
            }
        }
        // The poll timer keeps running after the last pad has gone, so each tick searches again
        // and a returning pad needs no plug watch.
        if (connectedGamepads.isEmpty()) {
            logAtLevel(
                QStringLiteral("GAMEPAD:🕹️ No connected gamepads. Retrying validation..."), 5);
            detectGamepads();
        } else if (unlistedPadConnected()) {
            // Another pad plugged in beside the ones being polled.
            detectGamepads();
        }
        const QList<int> pads = connectedGamepads;
        for (const int pad : pads) {
            pollGamepad(pad);
        }
        while (!gamepadControlQueue.isEmpty()) {
            const QString name = gamepadControlQueue.takeFirst();
            const std::optional<QString> action = actionForKeyName(name);
            if (action) {
                // Kept in a local so that it lives through the whole wait. The next name is taken
                // only after this action has finished; names without a binding are dropped.
                auto run = ButtonAction(*action);
                co_await run;
            }
        }
    } catch (...) {
        // Without this, one failed action would leave the flag up and every later tick would
        // return at the top. The exception then goes on to the caller.
        gamepadPollBusy = false;
        throw;
    }
    gamepadPollBusy = false;
}

// The order of the calls is the order in which the actions later run: triggers, left stick, right
// stick, buttons. A stick pushed diagonally can queue two names, such as JOY1_UP and JOY1_RIGHT.
void pollGamepad(int pad)
{
    const GamepadState state = readPad(pad);
    if (!state.connected) {
        return;
    }
    const QString prefix = QStringLiteral("JOY") + QString::number(pad + 1);
    queueTrigger(prefix, state.leftTrigger, "Left", "_TRIGGER_LEFT");
    queueTrigger(prefix, state.rightTrigger, "Right", "_TRIGGER_RIGHT");
    queueStickAxis(prefix, { state.leftThumbY, "_UP", "_DOWN", "Stick 1", "UP", "DOWN" });
    queueStickAxis(prefix, { state.leftThumbX, "_RIGHT", "_LEFT", "Stick 1", "RIGHT", "LEFT" });
    queueStickAxis(
        prefix, { state.rightThumbY, "_STICK2_UP", "_STICK2_DOWN", "Stick 2", "UP", "DOWN" });
    queueStickAxis(
        prefix, { state.rightThumbX, "_STICK2_RIGHT", "_STICK2_LEFT", "Stick 2", "RIGHT", "LEFT" });
    for (const ButtonControl &control : buttonControls) {
        queueGamepadControl((state.buttons & control.bit) != 0,
            prefix + QString::fromLatin1(control.suffix), QString::fromUtf8(control.message));
    }
}

void queueGamepadControl(bool pressed, const QString &controlName, const QString &message)
{
    if (!pressed) {
        return;
    }
    gamepadControlQueue.append(controlName);
    logAtLevel(message, 4);
}

bool isGamepadDisconnected(int pad)
{
    if (readPad(pad).connected) {
        return false;
    }
    logAtLevel(gamepadTag + QStringLiteral("Gamepad ") + QString::number(pad)
            + QStringLiteral(" disconnected."),
        4);
    return true;
}

std::optional<QString> readGamepadBattery(int pad)
{
    if (!readPad(pad).connected) {
        return std::nullopt;
    }
    // Uses the backend directly: the guard above counts on readPad's blank state not being
    // connected when there is no backend.
    const std::optional<GamepadBatteryInfo> battery = backend->readBattery(pad);
    if (!battery) {
        throw GamepadError("Device is not connected.");
    }
    [[maybe_unused]] const GamepadBatteryType type = gamepadBatteryType(battery->type);
    return gamepadBatteryLevelName(gamepadBatteryLevel(battery->level));
}

QCoro::Task<> rumble(int durationMs, int motor, int strength)
{
    // Callers pass their strength, but the motors always run at full strength.
    Q_UNUSED(strength);
    motor = std::clamp(motor, 0, 2);
    if (!readPad(0).connected) {
        co_return;
    }
    backend->setVibration(0, (motor == 0 || motor == 2) ? fullStrength : 0,
        (motor == 1 || motor == 2) ? fullStrength : 0);
    auto wait = delayMs(durationMs);
    co_await wait;
    // Tested again because the backend can be replaced or cleared while the coroutine is
    // suspended.
    if (backend) {
        backend->setVibration(0, 0, 0);
    }
}

namespace {

// Has to stand below the variables it takes, since the statics of one source file are initialised
// in order of definition. The timers are not among them; the reset stops those itself.
const StartValues startValues { backend, connectedGamepads, gamepadControlQueue, gamepadPollBusy,
    triggerLimit, stickLimit };

} // namespace

void resetGamepadsForTesting()
{
    // The timers go first, so no tick can run on the restored values. The thresholds are computed
    // anew at their next use.
    stopGamepadPolling();
    startValues.restore();
}
