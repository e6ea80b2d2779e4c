#include "platform/SdlGamepadBackend.h"

#include <algorithm>
#include <vector>

namespace {

// SDL ends a rumble after its duration; the jukebox switches its motors off itself, so
// each vibration asks for SDL's longest.
constexpr Uint32 rumbleUntilChangedMs = 0xFFFF;

struct ButtonBit
{
    SDL_GameControllerButton button;
    quint16 bit;
};

constexpr std::array<ButtonBit, 14> buttonBits { {
    { SDL_CONTROLLER_BUTTON_DPAD_UP, GamepadButton::dpadUp },
    { SDL_CONTROLLER_BUTTON_DPAD_DOWN, GamepadButton::dpadDown },
    { SDL_CONTROLLER_BUTTON_DPAD_LEFT, GamepadButton::dpadLeft },
    { SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GamepadButton::dpadRight },
    { SDL_CONTROLLER_BUTTON_START, GamepadButton::start },
    { SDL_CONTROLLER_BUTTON_BACK, GamepadButton::back },
    { SDL_CONTROLLER_BUTTON_LEFTSTICK, GamepadButton::leftThumb },
    { SDL_CONTROLLER_BUTTON_RIGHTSTICK, GamepadButton::rightThumb },
    { SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GamepadButton::leftShoulder },
    { SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GamepadButton::rightShoulder },
    { SDL_CONTROLLER_BUTTON_A, GamepadButton::a },
    { SDL_CONTROLLER_BUTTON_B, GamepadButton::b },
    { SDL_CONTROLLER_BUTTON_X, GamepadButton::x },
    { SDL_CONTROLLER_BUTTON_Y, GamepadButton::y },
} };

// SDL's triggers run from 0 to 32767; XInput's from 0 to 255.
quint8 triggerValue(Sint16 axis)
{
    if (axis <= 0) {
        return 0;
    }
    return quint8((int(axis) * 255 + 16383) / 32767);
}

// SDL's Y axes grow downwards; XInput's upwards.
qint16 upwardAxis(Sint16 axis) { return qint16(std::min(-int(axis), 32767)); }

GamepadState readController(SDL_GameController *controller)
{
    GamepadState state;
    state.connected = true;
    for (const ButtonBit &entry : buttonBits) {
        if (SDL_GameControllerGetButton(controller, entry.button) != 0) {
            state.buttons |= entry.bit;
        }
    }
    state.leftTrigger
        = triggerValue(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger
        = triggerValue(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.leftThumbX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.leftThumbY = upwardAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    state.rightThumbX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    state.rightThumbY
        = upwardAxis(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return state;
}

} // namespace

SdlGamepadBackend::~SdlGamepadBackend() { close(); }

QString SdlGamepadBackend::open()
{
    if (m_open) {
        return QString();
    }
    // The jukebox's window is Qt's, never SDL's: without this SDL would hold back the
    // controls of a window it thinks is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return QString::fromUtf8(SDL_GetError());
    }
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    m_open = true;
    update();
    return QString();
}

void SdlGamepadBackend::close()
{
    if (!m_open) {
        return;
    }
    for (Pad &pad : m_pads) {
        pad = Pad {};
    }
    m_notControllers.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_open = false;
}

void SdlGamepadBackend::update()
{
    if (!m_open) {
        return;
    }
    // Also finds the devices plugged in or out since the last call.
    SDL_GameControllerUpdate();
    for (Pad &pad : m_pads) {
        if (pad.controller && !SDL_GameControllerGetAttached(pad.controller.get())) {
            pad = Pad {};
        }
    }
    if (openNewControllers()) {
        // A controller just opened reports its controls from the next update on.
        SDL_GameControllerUpdate();
    }
    for (Pad &pad : m_pads) {
        pad.state = pad.controller ? readController(pad.controller.get()) : GamepadState {};
    }
    // Whatever SDL still queued (a battery report, say) would only pile up.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
}

bool SdlGamepadBackend::openNewControllers()
{
    // Asking SDL whether a device is a game controller costs tens of microseconds (it
    // looks up the device's mapping), so only devices not decided on yet are asked.
    bool opened = false;
    std::vector<SDL_JoystickID> present;
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device);
        present.push_back(instance);
        const bool held = std::any_of(m_pads.begin(), m_pads.end(),
            [instance](const Pad &pad) { return pad.controller && pad.instance == instance; });
        if (held
            || std::find(m_notControllers.begin(), m_notControllers.end(), instance)
                != m_notControllers.end()) {
            continue;
        }
        const auto freePad = std::find_if(
            m_pads.begin(), m_pads.end(), [](const Pad &pad) { return !pad.controller; });
        if (freePad == m_pads.end()) {
            break; // a fifth pad waits for a free index
        }
        if (!SDL_IsGameController(device)) {
            m_notControllers.push_back(instance);
            continue;
        }
        SDL_GameController *controller = SDL_GameControllerOpen(device);
        if (controller == nullptr) {
            continue; // tried again at the next update
        }
        freePad->controller.reset(controller);
        freePad->instance = instance;
        opened = true;
    }
    std::erase_if(m_notControllers, [&present](SDL_JoystickID instance) {
        return std::find(present.begin(), present.end(), instance) == present.end();
    });
    return opened;
}

SdlGamepadBackend::Pad *SdlGamepadBackend::padAt(int pad)
{
    if (pad < 0 || pad >= padCount || !m_pads[size_t(pad)].controller) {
        return nullptr;
    }
    return &m_pads[size_t(pad)];
}

GamepadState SdlGamepadBackend::readState(int pad)
{
    const Pad *held = padAt(pad);
    return held ? held->state : GamepadState {};
}

std::optional<GamepadBatteryInfo> SdlGamepadBackend::readBattery(int pad)
{
    const Pad *held = padAt(pad);
    if (!held) {
        return std::nullopt;
    }
    // SDL knows the level and whether the pad is wired, not the battery's chemistry.
    constexpr quint8 wired = 1;
    constexpr quint8 unknown = 0xFF;
    constexpr quint8 full = 3;
    SDL_Joystick *joystick = SDL_GameControllerGetJoystick(held->controller.get());
    switch (SDL_JoystickCurrentPowerLevel(joystick)) {
    case SDL_JOYSTICK_POWER_WIRED:
        return GamepadBatteryInfo { wired, full };
    case SDL_JOYSTICK_POWER_EMPTY:
        return GamepadBatteryInfo { unknown, 0 };
    case SDL_JOYSTICK_POWER_LOW:
        return GamepadBatteryInfo { unknown, 1 };
    case SDL_JOYSTICK_POWER_MEDIUM:
        return GamepadBatteryInfo { unknown, 2 };
    case SDL_JOYSTICK_POWER_FULL:
        return GamepadBatteryInfo { unknown, full };
    default:
        return GamepadBatteryInfo { unknown, unknown };
    }
}

void SdlGamepadBackend::setVibration(int pad, quint16 leftMotor, quint16 rightMotor)
{
    Pad *held = padAt(pad);
    if (!held) {
        return;
    }
    // A pad without motors answers with an error, which only means that it stays still.
    SDL_GameControllerRumble(held->controller.get(), leftMotor, rightMotor,
        (leftMotor != 0 || rightMotor != 0) ? rumbleUntilChangedMs : 0);
}
