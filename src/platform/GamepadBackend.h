#pragma once

#include <optional>
#include <stdexcept>

#include <QString>
#include <QtGlobal>

// The game controllers as the jukebox sees them: up to four pads at indices 0 to 3, each
// read as an XInput-style state (a 16-bit button mask, triggers 0 to 255, thumbsticks
// -32768 to 32767 with positive Y up and positive X right), with a battery report and two
// rumble motors (left low-frequency, right high-frequency, 0 to 65535). Everything runs on
// the event loop: update() takes in what happened since the last call (pads plugged in or
// out, controls moved) and the reads give the state as of that update.

// The button bits of GamepadState::buttons.
namespace GamepadButton {
constexpr quint16 dpadUp = 0x0001;
constexpr quint16 dpadDown = 0x0002;
constexpr quint16 dpadLeft = 0x0004;
constexpr quint16 dpadRight = 0x0008;
constexpr quint16 start = 0x0010;
constexpr quint16 back = 0x0020;
constexpr quint16 leftThumb = 0x0040;
constexpr quint16 rightThumb = 0x0080;
constexpr quint16 leftShoulder = 0x0100;
constexpr quint16 rightShoulder = 0x0200;
constexpr quint16 a = 0x1000;
constexpr quint16 b = 0x2000;
constexpr quint16 x = 0x4000;
constexpr quint16 y = 0x8000;
} // namespace GamepadButton

// One pad's state. A pad that is not connected reads as not connected with all values 0.
struct GamepadState
{
    bool connected = false;
    quint16 buttons = 0;
    quint8 leftTrigger = 0;
    quint8 rightTrigger = 0;
    qint16 leftThumbX = 0;
    qint16 leftThumbY = 0;
    qint16 rightThumbX = 0;
    qint16 rightThumbY = 0;
    bool operator==(const GamepadState &) const = default;
};

// A pad's battery report in XInput's bytes: type 0 disconnected, 1 wired, 2 alkaline,
// 3 nickel-metal hydride, 0xFF unknown; level 0 empty, 1 low, 2 medium, 3 full.
struct GamepadBatteryInfo
{
    quint8 type = 0xFF;
    quint8 level = 0xFF;
};

// A failure of the controller layer other than a pad that is not connected.
class GamepadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class GamepadBackend
{
public:
    static constexpr int padCount = 4;

    virtual ~GamepadBackend() = default;

    // Takes in the changes since the last update: pads plugged in or out, controls moved.
    virtual void update() = 0;
    // The state of the pad at index 0 to 3 (any other index is not connected). Throws
    // GamepadError when the pad cannot be read for another reason than not being there.
    virtual GamepadState readState(int pad) = 0;
    // The battery of a connected pad; nothing when the pad is not connected.
    virtual std::optional<GamepadBatteryInfo> readBattery(int pad) = 0;
    // Runs the pad's motors at the given strengths until the next call; 0 and 0 stop them.
    // A pad that is not connected, or has no motors, ignores it.
    virtual void setVibration(int pad, quint16 leftMotor, quint16 rightMotor) = 0;
};
