// The SDL game-controller backend against virtual pads: no hardware and no /dev/input.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VirtualGamepad.h"
#include "platform/SdlGamepadBackend.h"

namespace {

class SdlGamepadBackendTest : public ::testing::Test
{
protected:
    // open() gives an error text, so an empty string means success. A failed assertion here also
    // keeps the test body from running.
    void SetUp() override { ASSERT_EQ(backend.open(), QString()); }

    SdlGamepadBackend backend;
};

TEST_F(SdlGamepadBackendTest, WithoutPadsEveryIndexReadsAsNotConnected)
{
    backend.update();
    // The range runs one step past both ends, so -1 and padCount must read as an absent pad just
    // like the valid indexes do.
    for (int pad = -1; pad <= GamepadBackend::padCount; ++pad) {
        EXPECT_EQ(backend.readState(pad), GamepadState {}) << pad;
        EXPECT_FALSE(backend.readBattery(pad)) << pad;
    }
    backend.setVibration(0, 65535, 65535); // nothing to vibrate: no failure either
}

TEST_F(SdlGamepadBackendTest, AVirtualPadReadsAsAnXInputState)
{
    VirtualGamepad pad;
    // Without an attached pad the later expectations would fail for the wrong reason, so the test
    // stops here.
    ASSERT_TRUE(pad.attached());
    backend.update();
    EXPECT_EQ(backend.readState(0), GamepadState { .connected = true });

    pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_START, true);
    pad.setButton(SDL_CONTROLLER_BUTTON_RIGHTSTICK, true);
    pad.setTrigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pad.setTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // SDL: pushed up
    pad.setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 20000);
    pad.setAxis(SDL_CONTROLLER_AXIS_RIGHTY, 32767); // SDL: pulled down
    backend.update();
    const GamepadState state = backend.readState(0);
    EXPECT_TRUE(state.connected);
    EXPECT_EQ(state.buttons,
        GamepadButton::a | GamepadButton::dpadUp | GamepadButton::leftShoulder
            | GamepadButton::start | GamepadButton::rightThumb);
    EXPECT_EQ(state.leftTrigger, 255);
    // 16384 of 32767 scaled to 255 is about 127.5, so the tolerance of 1 accepts rounding either
    // way.
    EXPECT_NEAR(state.rightTrigger, 128, 1);
    EXPECT_EQ(state.leftThumbX, -32768);
    // SDL's Y axis grows downwards and this state's grows upwards, so the sign flips. Negating
    // -32768 gives 32768, which does not fit in 16 bits, hence 32767; the right stick's 32767
    // simply becomes -32767.
    EXPECT_EQ(state.leftThumbY, 32767);
    EXPECT_EQ(state.rightThumbX, 20000);
    EXPECT_EQ(state.rightThumbY, -32767);
    // The reading is optional and is dereferenced next, so it has to be present.
    ASSERT_TRUE(backend.readBattery(0));
    EXPECT_EQ(backend.readBattery(0)->level, 0xFF); // a virtual pad reports no battery
}

TEST_F(SdlGamepadBackendTest, PadsTakeTheLowestFreeIndexAsTheyComeAndGo)
{
    // Held by pointer so that the test can unplug this pad while the others stay attached.
    auto first = std::make_unique<VirtualGamepad>();
    VirtualGamepad second;
    backend.update();
    EXPECT_TRUE(backend.readState(0).connected);
    EXPECT_TRUE(backend.readState(1).connected);

    first.reset(); // unplugged
    second.setButton(SDL_CONTROLLER_BUTTON_B, true);
    backend.update();
    EXPECT_FALSE(backend.readState(0).connected);
    // The second pad keeps index 1 although 0 is now free: a connected pad does not change its
    // index when another one leaves.
    EXPECT_EQ(backend.readState(1).buttons, GamepadButton::b);

    // Plugged in while the jukebox runs: found at the next update, in the free place.
    VirtualGamepad third;
    third.setButton(SDL_CONTROLLER_BUTTON_Y, true);
    backend.update();
    EXPECT_EQ(backend.readState(0).buttons, GamepadButton::y);
    EXPECT_EQ(backend.readState(1).buttons, GamepadButton::b);

    // A fifth pad has no index.
    std::vector<std::unique_ptr<VirtualGamepad>> more;
    // With second on index 1 and third on 0, these three make five pads: two fill indexes 2 and 3,
    // and the last one waits.
    for (int n = 0; n < 3; ++n) {
        more.push_back(std::make_unique<VirtualGamepad>());
    }
    backend.update();
    for (int pad = 0; pad < GamepadBackend::padCount; ++pad) {
        EXPECT_TRUE(backend.readState(pad).connected) << pad;
    }
    // The first of the three held index 2. A single update both frees that place and gives it to
    // the waiting pad.
    more.front().reset();
    backend.update();
    EXPECT_TRUE(backend.readState(2).connected) << "the waiting pad moves up";
}

TEST_F(SdlGamepadBackendTest, VibrationReachesThePadsMotors)
{
    // Attached first, this pad takes index 0, which leaves index 1 for the pad under test.
    VirtualGamepad other;
    VirtualGamepad pad;
    backend.update();
    backend.setVibration(1, 65535, 0);
    EXPECT_EQ(pad.lowMotor, 65535);
    EXPECT_EQ(pad.highMotor, 0);
    // The count of rumble calls shows that the other pad was not addressed at all, which a motor
    // level of zero could not tell apart.
    EXPECT_EQ(other.rumbles, 0);
    backend.setVibration(1, 0, 0);
    EXPECT_EQ(pad.lowMotor, 0);
    EXPECT_EQ(pad.highMotor, 0);
}

} // namespace
