// The game controller or joystick, read once a tick as the counts of the
// PC's joystick port, and the virtual pad that stands in for it in tests
// and replays.
#include "platform/platform_state.h"

#include <SDL.h>

namespace platform::detail {

namespace {

SDL_GameController* pad = nullptr;
SDL_Joystick* stick = nullptr;

joystick_sample tick_sample;  // what the game reads during tick tick_sampled

SDL_Joystick* virtual_stick = nullptr;  // the virtual pad's handle for setting it

// The controller as it stands now.
joystick_sample sample_joystick() {
    joystick_sample s;
    if (cfg.headless && virtual_index < 0) return s;
    if (!joystick_ready) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return s;
        joystick_ready = true;
        open_first_controller();
    }
    auto count = [](int axis) { return (axis + 32768) / 512 + 1; };  // 1..128, 65 at rest
    if (pad != nullptr) {
        SDL_GameControllerUpdate();
        s.x_count = count(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
        s.y_count = count(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) s.x_count = 1;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) s.x_count = 128;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) s.y_count = 1;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) s.y_count = 128;
        s.buttons[0] = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) != 0;
        s.buttons[1] = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_B) != 0;
    } else if (stick != nullptr) {
        SDL_JoystickUpdate();
        s.x_count = count(SDL_JoystickGetAxis(stick, 0));
        s.y_count = count(SDL_JoystickGetAxis(stick, 1));
        if (SDL_JoystickNumHats(stick) > 0) {
            Uint8 hat = SDL_JoystickGetHat(stick, 0);
            if (hat & SDL_HAT_LEFT) s.x_count = 1;
            if (hat & SDL_HAT_RIGHT) s.x_count = 128;
            if (hat & SDL_HAT_UP) s.y_count = 1;
            if (hat & SDL_HAT_DOWN) s.y_count = 128;
        }
        s.buttons[0] = SDL_JoystickGetButton(stick, 0) != 0;
        s.buttons[1] = SDL_JoystickGetButton(stick, 1) != 0;
    }
    return s;
}

}  // namespace

bool joystick_ready = false;
long tick_sampled = -1;
int virtual_index = -1;  // the attached virtual pad, or -1

// The controller or joystick the game reads goes.
void close_controller() {
    if (pad != nullptr) SDL_GameControllerClose(pad);
    if (stick != nullptr) SDL_JoystickClose(stick);
    pad = nullptr;
    stick = nullptr;
}

void open_first_controller() {
    if (pad != nullptr || stick != nullptr) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            pad = SDL_GameControllerOpen(i);
            if (pad != nullptr) return;
        }
    }
    if (SDL_NumJoysticks() > 0) stick = SDL_JoystickOpen(0);
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

joystick_sample read_joystick() {
    // Read once a tick, like the keys, so a recorded game sees the same
    // controller at every read of that tick when it is played again.
    if (tick_sampled == ticks) return tick_sample;
    // A record begins with what the game's first read found, at tick 0:
    // played again, that controller must be there for that read, or the
    // game takes another rest position.
    if (ticks == 0) deliver_opening_pad();
    tick_sample = sample_joystick();
    tick_sampled = ticks;
    const joystick_sample& s = tick_sample;
    pad_reading reading;
    if (s.x_count > 0) reading = {true, s.x_count, s.y_count, s.buttons[0], s.buttons[1]};
    record_pad(reading);
    return tick_sample;
}

bool attach_virtual_pad() {
    detach_virtual_pad();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return false;
    joystick_ready = true;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Bramblejack virtual pad";
    virtual_index = SDL_JoystickAttachVirtualEx(&desc);
    tick_sampled = -1;
    if (virtual_index < 0) return false;
    virtual_stick = SDL_JoystickOpen(virtual_index);
    // It is the pad the game reads, whatever else is plugged in.
    close_controller();
    pad = SDL_IsGameController(virtual_index) ? SDL_GameControllerOpen(virtual_index) : nullptr;
    stick = pad == nullptr ? SDL_JoystickOpen(virtual_index) : nullptr;
    if (virtual_stick == nullptr || (pad == nullptr && stick == nullptr)) {
        detach_virtual_pad();
        return false;
    }
    return true;
}

void detach_virtual_pad() {
    if (virtual_index < 0) return;
    close_controller();
    if (virtual_stick != nullptr) SDL_JoystickClose(virtual_stick);
    virtual_stick = nullptr;
    SDL_JoystickDetachVirtual(virtual_index);
    virtual_index = -1;
    tick_sampled = -1;
}

void set_virtual_pad(const pad_state& p) {
    if (virtual_stick == nullptr) return;
    tick_sampled = -1;  // read again, even within this tick
    // A plain joystick reads its first two axes and buttons: the same numbers.
    SDL_JoystickSetVirtualAxis(virtual_stick, SDL_CONTROLLER_AXIS_LEFTX, p.x);
    SDL_JoystickSetVirtualAxis(virtual_stick, SDL_CONTROLLER_AXIS_LEFTY, p.y);
    SDL_JoystickSetVirtualButton(virtual_stick, SDL_CONTROLLER_BUTTON_A, p.a ? 1 : 0);
    SDL_JoystickSetVirtualButton(virtual_stick, SDL_CONTROLLER_BUTTON_B, p.b ? 1 : 0);
}

}  // namespace platform
