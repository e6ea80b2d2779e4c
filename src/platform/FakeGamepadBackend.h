#pragma once

#include <array>

#include <QList>

#include "platform/GamepadBackend.h"

// Game controllers for tests: the pads' states and batteries are set directly, every
// vibration is recorded, and `failure` makes the state reads fail.
class FakeGamepadBackend : public GamepadBackend
{
public:
    struct Vibration
    {
        int pad;
        quint16 left;
        quint16 right;
        bool operator==(const Vibration &) const = default;
    };

    std::array<GamepadState, padCount> pads {};
    std::array<GamepadBatteryInfo, padCount> batteries {};
    QList<Vibration> vibrations;
    QString failure; // non-empty: readState throws GamepadError with this text
    int updates = 0;
    int stateReads = 0;

    // Plugs a pad in (connected, controls at rest) or pulls it out.
    void plug(int pad, bool connected = true)
    {
        pads[size_t(pad)] = GamepadState {};
        pads[size_t(pad)].connected = connected;
    }

    void update() override { ++updates; }
    GamepadState readState(int pad) override
    {
        ++stateReads;
        if (!failure.isEmpty()) {
            throw GamepadError(failure.toStdString());
        }
        if (pad < 0 || pad >= padCount || !pads[size_t(pad)].connected) {
            return GamepadState {};
        }
        return pads[size_t(pad)];
    }
    std::optional<GamepadBatteryInfo> readBattery(int pad) override
    {
        if (pad < 0 || pad >= padCount || !pads[size_t(pad)].connected) {
            return std::nullopt;
        }
        return batteries[size_t(pad)];
    }
    void setVibration(int pad, quint16 left, quint16 right) override
    {
        vibrations.append({ pad, left, right });
    }
};
