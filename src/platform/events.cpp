// SDL's event queue, emptied once a tick: the window closed or resized,
// real keys to the keyboard (F11 kept for the window), controllers
// plugged in.
#include "platform/platform_state.h"

#include <SDL.h>

#include "platform/presenter.h"

namespace platform::detail {

void pump_real_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !joystick_ready) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
        switch (ev.type) {
            case SDL_QUIT:
                request_quit();
                break;
            case SDL_WINDOWEVENT:
                // Fullscreen sizes are the screen's, not the player's choice.
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !fullscreen) {
                    windowed_w = ev.window.data1;
                    windowed_h = ev.window.data2;
                }
                presenter_window_event(ev.window.event);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = ev.type == SDL_KEYDOWN;
                if (ev.key.keysym.scancode == SDL_SCANCODE_F11) {
                    // F11 belongs to the window, not to the game.
                    if (down && ev.key.repeat == 0) toggle_fullscreen();
                    break;
                }
                key_id key = set1_key(ev.key.keysym.scancode);
                if (key.code == 0) break;
                // The keyboard repeats a held key with further make codes.
                key_event(key, down);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_JOYDEVICEADDED:
                if (joystick_ready) open_first_controller();
                break;
            default:
                break;
        }
    }
}

}  // namespace platform::detail
