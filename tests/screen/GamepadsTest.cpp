// The game controllers: control names and their order, thresholds, the poll cycle with its
// busy skip and failures, hot-plugging, the battery and the rumble. A fake backend for the
// tables, SDL's virtual pads through the real backend for the way from a button to its
// action.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "VirtualGamepad.h"
#include "core/Async.h"
#include "core/Log.h"
#include "platform/FakeGamepadBackend.h"
#include "platform/SdlGamepadBackend.h"
#include "screen/ButtonAction.h"
#include "screen/Gamepads.h"
#include "screen/RecentKeys.h"
#include "settings/KeyBindings.h"
#include "settings/Settings.h"

namespace {

// One poll cycle; the text of the GamepadError it ended with, or nothing.
QCoro::Task<std::optional<QString>> pollFailure()
{
    try {
        // An exception thrown inside the cycle comes out at the co_await, so the await has to
        // stand within the try.
        auto cycle = pollGamepads();
        co_await cycle;
    } catch (const GamepadError &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// Polls read their pads from the fake, and the runner installed here notes the name of each bound
// row in ran instead of carrying out the action. The order of ran is thus the order in which the
// actions were started.
class GamepadsTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setGamepadBackend(&fake);
        setButtonRunnerForTesting([this](ButtonRow row) -> QCoro::Task<> {
            ran << row.name;
            co_return;
        });
    }
    void TearDown() override
    {
        // The runner's lambda has captured this, so it is replaced by an empty one before the
        // fixture, and ran with it, is destroyed.
        setButtonRunnerForTesting({});
        AppFolderTest::TearDown();
    }
    // The names one poll of the pad queues.
    QStringList queuedFor(int pad)
    {
        // Cleared first so that names left by an earlier poll do not count, and again afterwards
        // so that a later cycle does not run these.
        gamepadControlQueue.clear();
        pollGamepad(pad);
        const QStringList names = gamepadControlQueue;
        gamepadControlQueue.clear();
        return names;
    }
    void bind(const QString &control, const QString &action)
    {
        keyBindings.push_back({ control, action });
    }

    FakeGamepadBackend fake;
    QStringList ran;
};

TEST_F(GamepadsTest, EveryActiveControlIsQueuedInTableOrder)
{
    fake.plug(0);
    GamepadState &pad = fake.pads[0];
    // 0xF3FF leaves out bits 10 and 11; the other fourteen give the ten JOY1_BUTTON and the four
    // JOY1_POV names below.
    pad.buttons = 0xF3FF; // every bit that names a control
    pad.leftTrigger = pad.rightTrigger = 255;
    pad.leftThumbY = pad.rightThumbY = 32767;
    pad.leftThumbX = pad.rightThumbX = 32767;
    // Triggers come first, then the left stick, the right stick, the buttons and the POV
    // directions. Within a stick the vertical name precedes the horizontal one.
    EXPECT_EQ(queuedFor(0),
        QStringList({ "JOY1_TRIGGER_LEFT", "JOY1_TRIGGER_RIGHT", "JOY1_UP", "JOY1_RIGHT",
            "JOY1_STICK2_UP", "JOY1_STICK2_RIGHT", "JOY1_BUTTON1", "JOY1_BUTTON2", "JOY1_BUTTON3",
            "JOY1_BUTTON4", "JOY1_BUTTON5", "JOY1_BUTTON6", "JOY1_BUTTON7", "JOY1_BUTTON8",
            "JOY1_BUTTON9", "JOY1_BUTTON10", "JOY1_POV_UP", "JOY1_POV_DOWN", "JOY1_POV_LEFT",
            "JOY1_POV_RIGHT" }));

    // pad refers into the fake, so this replaces the whole state there: the other controls return
    // to rest, and connected has to be set again.
    pad = GamepadState { .connected = true };
    pad.leftThumbY = pad.rightThumbY = -32768;
    pad.leftThumbX = pad.rightThumbX = -32768;
    pad.buttons = GamepadButton::start;
    EXPECT_EQ(queuedFor(0),
        QStringList(
            { "JOY1_DOWN", "JOY1_LEFT", "JOY1_STICK2_DOWN", "JOY1_STICK2_LEFT", "JOY1_BUTTON8" }));

    pad = GamepadState { .connected = true };
    EXPECT_EQ(queuedFor(0), QStringList()) << "controls at rest";
    fake.plug(0, false);
    fake.pads[0].buttons = GamepadButton::a;
    EXPECT_EQ(queuedFor(0), QStringList()) << "a pad that is not connected";
}

TEST_F(GamepadsTest, ThresholdsAreStrictAndFollowTheDeadZone)
{
    struct Case
    {
        double deadZone;
        quint8 trigger;
        qint16 stickY;
        QStringList expected;
    };
    // At a dead zone of 60 the thresholds are 255 * 0.6 = 153 and 32768 * 0.6 = 19660.8, so 153
    // and 19660 stay silent while 154 and 19661 count. At 25 they are 63.75 and 8192, which 64 and
    // 8193 exceed. At 100 they are 255 and 32768, which no reading can exceed.
    const std::vector<Case> cases = {
        { 60.0, 153, 19660, {} },
        { 60.0, 154, 19661, { "JOY1_TRIGGER_LEFT", "JOY1_UP" } },
        { 60.0, 0, -19661, { "JOY1_DOWN" } },
        { 25.0, 64, 8193, { "JOY1_TRIGGER_LEFT", "JOY1_UP" } },
        { 100.0, 255, 32767, {} },
        { 100.0, 0, -32768, {} },
    };
    fake.plug(0);
    for (const Case &c : cases) {
        // The thresholds are kept after their first use, so each case resets them before it sets
        // its dead zone. The pad keeps its values between cases, so both the trigger and the stick
        // are written each time.
        resetGamepadsForTesting();
        setGamepadBackend(&fake);
        deadZone = c.deadZone;
        fake.pads[0].leftTrigger = c.trigger;
        fake.pads[0].leftThumbY = c.stickY;
        EXPECT_EQ(queuedFor(0), c.expected)
            << c.deadZone << " " << int(c.trigger) << " " << c.stickY;
    }
    resetGamepadsForTesting();
    deadZone = 60.0;
    EXPECT_DOUBLE_EQ(triggerThreshold(), 153.0);
    EXPECT_DOUBLE_EQ(stickThreshold(), 19660.8);
    deadZone = 10.0;
    EXPECT_DOUBLE_EQ(triggerThreshold(), 153.0) << "computed once";
}

TEST_F(GamepadsTest, PadsZeroAndTwoNameJoy1AndJoy3)
{
    openLog(2);
    fake.plug(0);
    fake.plug(2);
    fake.pads[0].buttons = GamepadButton::a;
    fake.pads[2].buttons = GamepadButton::a;
    fake.pads[2].rightTrigger = 200;
    detectGamepads();
    EXPECT_EQ(connectedGamepads, QList<int>({ 0, 2 }));
    bind("JOY1_BUTTON1", "BTN_SELECT");
    bind("JOY3_TRIGGER_RIGHT", "BTN_VOL_UP");
    bind("JOY3_BUTTON1", "BTN_SKIP");
    runTask(pollGamepads());
    // Pads are worked through by number, and within pad 2 the trigger comes before the button, as
    // in the table. Control names count from one, the log lines below from zero.
    EXPECT_EQ(ran, QStringList({ "BTN_SELECT", "BTN_VOL_UP", "BTN_SKIP" }));
    const QString log = logText();
    EXPECT_TRUE(log.contains("GAMEPAD: 🕹️ Gamepad/Controller 0 is connected."));
    EXPECT_TRUE(log.contains("GAMEPAD: 🕹️ Gamepad/Controller 1 is disconnected."));
    EXPECT_TRUE(log.contains("GAMEPAD: 🕹️ Gamepad/Controller 2 is connected."));
    EXPECT_TRUE(log.contains("GAMEPAD: 🕹️ 2 gamepads detected."));
    EXPECT_TRUE(log.contains("GAMEPAD: 🕹️ Joystick validation check complete."));
}

TEST_F(GamepadsTest, UnboundControlsAreDroppedAndTheRestStillRun)
{
    openLog(2);
    fake.plug(0);
    fake.pads[0].buttons = GamepadButton::a | GamepadButton::b;
    detectGamepads();
    bind("JOY1_BUTTON2", "BTN_PAUSE");
    runTask(pollGamepads());
    EXPECT_EQ(ran, QStringList({ "BTN_PAUSE" }));
    EXPECT_TRUE(gamepadControlQueue.isEmpty());
    EXPECT_TRUE(logText().contains("\"JOY1_BUTTON1\"\t *NOT FOUND* (null)"));
    // No edge detection: the held button runs again at the next poll.
    runTask(pollGamepads());
    EXPECT_EQ(ran, QStringList({ "BTN_PAUSE", "BTN_PAUSE" }));
    // Controller input is no key press: the key overlay has nothing to show.
    EXPECT_TRUE(recentKeyLog().live(Clock::now()).empty());
}

TEST_F(GamepadsTest, ATickDuringARunningCycleIsSkipped)
{
    fake.plug(0);
    fake.pads[0].buttons = GamepadButton::a;
    detectGamepads();
    bind("JOY1_BUTTON1", "BTN_SELECT");
    CompletionSignal release;
    // The runner notes the name first and then waits, so the cycle stays suspended in its action
    // until release is completed. After that the wait no longer blocks, which the last poll of the
    // test relies on.
    setButtonRunnerForTesting([&](ButtonRow row) -> QCoro::Task<> {
        ran << row.name;
        auto wait = release.wait();
        co_await wait;
    });
    startDetached(pollGamepads(), QStringLiteral("first cycle"));
    ASSERT_EQ(ran, QStringList({ "BTN_SELECT" }));
    EXPECT_TRUE(gamepadPollBusy);
    // Taken while the first cycle hangs: unchanged counters mean that the second call neither
    // refreshed nor read the pads. As runTask returns although release is still open, that call
    // did not wait for the first cycle either.
    const int updates = fake.updates;
    const int reads = fake.stateReads;
    runTask(pollGamepads());
    EXPECT_EQ(fake.updates, updates);
    EXPECT_EQ(fake.stateReads, reads);
    EXPECT_EQ(ran.size(), 1);
    release.complete();
    ASSERT_TRUE(waitUntil([] { return !gamepadPollBusy; }));
    runTask(pollGamepads());
    EXPECT_EQ(ran.size(), 2) << "the next tick polls again";
}

TEST_F(GamepadsTest, AFailingReadEndsTheCycleAndKeepsTheQueue)
{
    fake.plug(0);
    detectGamepads();
    bind("JOY1_BUTTON1", "BTN_SELECT");
    // Queued by hand while no button is pressed, so the action that runs once the failure is gone
    // can only come from this kept entry.
    gamepadControlQueue << "JOY1_BUTTON1";
    fake.failure = "the controller layer broke";
    EXPECT_EQ(runTask(pollFailure()), QString("the controller layer broke"));
    // The flag has to fall on the failure path too, or later ticks would be skipped.
    EXPECT_FALSE(gamepadPollBusy);
    EXPECT_EQ(gamepadControlQueue, QStringList({ "JOY1_BUTTON1" }));
    EXPECT_TRUE(ran.isEmpty());
    fake.failure.clear();
    EXPECT_EQ(runTask(pollFailure()), std::nullopt);
    EXPECT_EQ(ran, QStringList({ "BTN_SELECT" }));
}

TEST_F(GamepadsTest, APadThatGoesIsDroppedAndFoundAgainWhenPluggedBackIn)
{
    openLog(5);
    fake.plug(0);
    detectGamepads();
    bind("JOY1_BUTTON1", "BTN_SELECT");
    bind("JOY3_BUTTON1", "BTN_SKIP");
    fake.plug(0, false);
    runTask(pollGamepads());
    EXPECT_TRUE(connectedGamepads.isEmpty());
    EXPECT_TRUE(logText().contains("GAMEPAD: 🕹️ Gamepad 0 disconnected."));
    EXPECT_TRUE(
        logText().contains("GAMEPAD:🕹️ No connected gamepads. Retrying validation..."));
    EXPECT_TRUE(logText().contains("GAMEPAD: 🕹️ No gamepads detected."));

    fake.plug(0);
    fake.pads[0].buttons = GamepadButton::a;
    // Nothing here calls the detection. With connectedGamepads empty the cycle looks for pads
    // itself and also reads what it finds, so one poll is enough to run the action.
    runTask(pollGamepads());
    EXPECT_EQ(connectedGamepads, QList<int>({ 0 }));
    EXPECT_EQ(ran, QStringList({ "BTN_SELECT" }));

    // A second pad plugged in beside the first is polled from the next cycle on.
    fake.plug(2);
    fake.pads[2].buttons = GamepadButton::a;
    runTask(pollGamepads());
    EXPECT_EQ(connectedGamepads, QList<int>({ 0, 2 }));
    EXPECT_EQ(ran, QStringList({ "BTN_SELECT", "BTN_SELECT", "BTN_SKIP" }));
}

TEST_F(GamepadsTest, WithNoPadAtStartAPadPluggedInLaterIsPolled)
{
    openLog(2);
    bind("JOY1_BUTTON1", "BTN_SELECT");
    runTask(startGamepadPolling());
    EXPECT_FALSE(gamepadPollingActive());
    EXPECT_TRUE(gamepadPlugWatchActive());
    EXPECT_TRUE(
        logText().contains("GAMEPAD: 🕹️ No Gamepad(s) detected. Gamepad polling disabled."));
    ASSERT_TRUE(waitUntil([&] { return fake.updates >= 2; }));
    EXPECT_FALSE(logText().contains("Gamepad/Controller")) << "the watch is quiet";

    // No event is processed between these two lines, so the watch finds the pad with its button
    // already down. Nothing polls by hand from here on: the watch has to start the polling.
    fake.plug(0);
    fake.pads[0].buttons = GamepadButton::a;
    ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }));
    // Only the first entry is compared, because the held button runs again at each tick and the
    // length of ran depends on timing.
    EXPECT_EQ(ran.first(), QString("BTN_SELECT"));
    EXPECT_TRUE(gamepadPollingActive());
    EXPECT_FALSE(gamepadPlugWatchActive());
    EXPECT_TRUE(logText().contains("GAMEPAD: 🕹️ 1 gamepads detected."));

    stopGamepadPolling();
    EXPECT_FALSE(gamepadPollingActive());
}

TEST_F(GamepadsTest, TheBatteryLevelIsNamedForConnectedPadsOnly)
{
    struct Case
    {
        quint8 byte;
        GamepadBatteryType type;
        GamepadBatteryLevel level;
    };
    for (const Case &c : std::vector<Case> {
             { 0, GamepadBatteryType::disconnected, GamepadBatteryLevel::empty },
             { 1, GamepadBatteryType::wired, GamepadBatteryLevel::low },
             { 2, GamepadBatteryType::alkaline, GamepadBatteryLevel::medium },
             { 3, GamepadBatteryType::nickelMetalHydride, GamepadBatteryLevel::full },
             { 4, GamepadBatteryType::unknown, GamepadBatteryLevel::unknown },
             { 0xFF, GamepadBatteryType::unknown, GamepadBatteryLevel::unknown },
         }) {
        EXPECT_EQ(gamepadBatteryType(c.byte), c.type) << int(c.byte);
        EXPECT_EQ(gamepadBatteryLevel(c.byte), c.level) << int(c.byte);
    }
    EXPECT_EQ(readGamepadBattery(1), std::nullopt);
    fake.plug(1);
    fake.batteries[1] = { 2, 2 };
    EXPECT_EQ(readGamepadBattery(1), QString("medium"));
    // The first value is the type, the second the level, and only the level is named: this is a
    // wired pad whose level is unknown.
    fake.batteries[1] = { 1, 0xFF };
    EXPECT_EQ(readGamepadBattery(1), QString("unknown"));
}

TEST_F(GamepadsTest, RumbleClampsTheMotorAndAlwaysRunsAtFullStrength)
{
    using Vibration = FakeGamepadBackend::Vibration;
    struct Case
    {
        int motor;
        quint16 left;
        quint16 right;
    };
    fake.plug(0);
    // The motor number is clamped to 0..2: -1 becomes 0, the left motor, and 7 becomes 2, both
    // motors. The 1000 passed below does not weaken the motors, which get 65535.
    for (const Case &c : std::vector<Case> { { -1, 65535, 0 }, { 0, 65535, 0 }, { 1, 0, 65535 },
             { 2, 65535, 65535 }, { 7, 65535, 65535 } }) {
        fake.vibrations.clear();
        runTask(rumble(5, c.motor, 1000));
        EXPECT_EQ(fake.vibrations, QList<Vibration>({ { 0, c.left, c.right }, { 0, 0, 0 } }))
            << c.motor;
    }
}

TEST_F(GamepadsTest, RumbleMovesOnlyPadZeroAndOverlapsEndWithBothMotorsOff)
{
    using Vibration = FakeGamepadBackend::Vibration;
    fake.plug(1);
    runTask(rumble(5, 2, 65535));
    EXPECT_TRUE(fake.vibrations.isEmpty()) << "pad 0 is not there";

    fake.plug(0);
    // The long rumble runs up to its wait, then the short one replaces its motor values instead of
    // adding to them. When the short one ends it switches both motors off, which cuts the long one
    // short; the long one's own end adds the fourth entry, zeros again.
    startDetached(rumble(60, 2, 65535), QStringLiteral("long rumble"));
    runTask(rumble(10, 1, 65535));
    EXPECT_EQ(
        fake.vibrations, QList<Vibration>({ { 0, 65535, 65535 }, { 0, 0, 65535 }, { 0, 0, 0 } }));
    ASSERT_TRUE(waitUntil([&] { return fake.vibrations.size() == 4; }));
    EXPECT_EQ(fake.vibrations.last(), (Vibration { 0, 0, 0 }));
}

// The real SDL backend with a virtual pad: pressing its A button runs the action bound to
// JOY1_BUTTON1, and the page rumble reaches its motors.
TEST_F(GamepadsTest, AVirtualPadsButtonReachesItsBoundAction)
{
    SdlGamepadBackend sdl;
    ASSERT_EQ(sdl.open(), QString());
    VirtualGamepad pad;
    ASSERT_TRUE(pad.attached());
    setGamepadBackend(&sdl);
    bind("JOY1_BUTTON1", "BTN_SELECT");
    bind("JOY1_TRIGGER_RIGHT", "BTN_VOL_UP");
    detectGamepads();
    ASSERT_EQ(connectedGamepads, QList<int>({ 0 }));

    runTask(pollGamepads());
    EXPECT_TRUE(ran.isEmpty()) << "nothing pressed yet";
    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    pad.setTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    runTask(pollGamepads());
    // The button was bound first, yet the trigger's action runs first: the order of the queue
    // decides, not that of the bindings.
    EXPECT_EQ(ran, QStringList({ "BTN_VOL_UP", "BTN_SELECT" }));

    runTask(rumble(5, 1, 65535));
    EXPECT_EQ(pad.rumbles, 2);
    EXPECT_EQ(pad.highMotor, 0) << "switched off after the rumble";

    pad.detach();
    runTask(pollGamepads());
    EXPECT_TRUE(connectedGamepads.isEmpty());
    // sdl is a local object, so the backend pointer must let go of it before the function ends.
    setGamepadBackend(nullptr);
}

} // namespace
