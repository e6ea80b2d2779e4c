#pragma once

#include <SDL.h>

// A game controller that exists only inside SDL: attached while the object lives, with
// buttons and axes the test sets and the motor strengths SDL last asked for. SDL's
// joystick subsystem must be running (open an SdlGamepadBackend first).
class VirtualGamepad
{
public:
    VirtualGamepad()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Jukebox test pad";
        desc.userdata = this;
        desc.Rumble = &VirtualGamepad::onRumble;
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        if (device >= 0) {
            m_instance = SDL_JoystickGetDeviceInstanceID(device);
            m_joystick = SDL_JoystickOpen(device);
            setTrigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
            setTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
        }
    }
    ~VirtualGamepad() { detach(); }
    VirtualGamepad(const VirtualGamepad &) = delete;
    VirtualGamepad &operator=(const VirtualGamepad &) = delete;

    bool attached() const { return m_joystick != nullptr; }

    // Pulls the pad out (as a cable unplugged).
    void detach()
    {
        if (!m_joystick) {
            return;
        }
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == m_instance) {
                SDL_JoystickDetachVirtual(device);
                break;
            }
        }
    }

    void setButton(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(m_joystick, button, down ? 1 : 0);
    }
    // A thumbstick axis in SDL's range, -32768 to 32767 (Y grows downwards).
    void setAxis(SDL_GameControllerAxis axis, Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, axis, value);
    }
    // A trigger as the game-controller API reads it, 0 (at rest) to 32767; a virtual
    // trigger's axis spans the whole Sint16 range.
    void setTrigger(SDL_GameControllerAxis axis, int value)
    {
        SDL_JoystickSetVirtualAxis(m_joystick, axis, Sint16(value * 2 - 32768));
    }

    int rumbles = 0;
    Uint16 lowMotor = 0;
    Uint16 highMotor = 0;

private:
    static int SDLCALL onRumble(void *userData, Uint16 low, Uint16 high)
    {
        auto *pad = static_cast<VirtualGamepad *>(userData);
        ++pad->rumbles;
        pad->lowMotor = low;
        pad->highMotor = high;
        return 0;
    }

    SDL_Joystick *m_joystick = nullptr;
    SDL_JoystickID m_instance = -1;
};
