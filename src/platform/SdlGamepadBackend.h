#pragma once

#include <array>
#include <memory>
#include <vector>

#include <SDL.h>

#include "platform/GamepadBackend.h"

// The game controllers through SDL2's game-controller API. Every device SDL knows as a game
// controller takes the lowest free pad index when it appears and gives it up when it goes,
// as XInput assigns its user indices. SDL's controller events are switched off: the state
// is taken in by update(), which the event loop calls at each poll, so nothing piles up in
// SDL's event queue that no one reads.
class SdlGamepadBackend : public GamepadBackend
{
public:
    SdlGamepadBackend() = default;
    ~SdlGamepadBackend() override;
    SdlGamepadBackend(const SdlGamepadBackend &) = delete;
    SdlGamepadBackend &operator=(const SdlGamepadBackend &) = delete;

    // Starts SDL's game-controller subsystem (SDL counts its starts, so the audio engine's
    // own start and stop are not disturbed). An empty text on success, else SDL's error.
    QString open();
    bool isOpen() const { return m_open; }
    // Closes the pads and stops the subsystem again.
    void close();

    void update() override;
    GamepadState readState(int pad) override;
    std::optional<GamepadBatteryInfo> readBattery(int pad) override;
    void setVibration(int pad, quint16 leftMotor, quint16 rightMotor) override;

private:
    struct ControllerCloser
    {
        void operator()(SDL_GameController *controller) const
        {
            SDL_GameControllerClose(controller);
        }
    };
    struct Pad
    {
        std::unique_ptr<SDL_GameController, ControllerCloser> controller;
        SDL_JoystickID instance = -1;
        GamepadState state;
    };

    // Opens the game controllers SDL lists that no pad holds yet; true when one was opened.
    bool openNewControllers();
    Pad *padAt(int pad);

    std::array<Pad, padCount> m_pads;
    // Joysticks present that SDL has no game-controller mapping for.
    std::vector<SDL_JoystickID> m_notControllers;
    bool m_open = false;
};
