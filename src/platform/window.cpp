// The window: opened at the size the player left it (settings.cfg) unless
// the command line says otherwise, F11's fullscreen, and the settings
// written back when it closes.
#include "platform/platform_state.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <SDL_syswm.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/presenter.h"
#include "platform/settings.h"

namespace platform::detail {

namespace {

bool headless_open = false;
// The settings as read at start: what differs from them is written back
// when the window closes.
window_settings kept_settings;

}  // namespace

SDL_Window* window = nullptr;
bool fullscreen = false;
// The window's size when not fullscreen: the player's choice.
int windowed_w = 0;
int windowed_h = 0;

void toggle_fullscreen() {
    if (window == nullptr) return;
    fullscreen = !fullscreen;
    SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

}  // namespace platform::detail

namespace platform {

using namespace detail;

namespace {

// With --log, whoever reads the events is watching the run: one line on
// standard error names the window and its way to the screen, so that they
// take this window and no other. "window x11 0x2a00002 gpu": the window
// system, the window's own id there (an X window, a Windows HWND) and
// "cpu" or "gpu".
void name_window() {
#ifndef __EMSCRIPTEN__  // a page's canvas is the page's: nothing to name
    const char* system = "other";
    unsigned long long id = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info)) {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (info.subsystem == SDL_SYSWM_X11) {
            system = "x11";
            id = static_cast<unsigned long long>(info.info.x11.window);
        }
#endif
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
        if (info.subsystem == SDL_SYSWM_WINDOWS) {
            system = "windows";
            id = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(info.info.win.window));
        }
#endif
    }
    std::fprintf(stderr, "window %s 0x%llx %s\n", system, id, presenter_path());
    std::fflush(stderr);
#endif
}

}  // namespace

bool open_display() {
    if (cfg.headless) {
        headless_open = true;
        return true;
    }
    if (window != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL falls back to an invisible screen when there is no real one; a
    // player would see nothing, so that counts as no display unless asked
    // for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The window as the player left it last time, unless the command line
    // says otherwise.
    kept_settings = load_settings(user_file_path(kSettingsFile));
    int w = kScreenWidth * cfg.scale;
    int h = 240 * cfg.scale;
    if (!cfg.scale_set && kept_settings.width > 0) {
        w = kept_settings.width;
        h = kept_settings.height;
        // Kept from a bigger screen than this one: no bigger than it.
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            w = std::clamp(w, kSmallestWindowWidth, std::max(usable.w, kSmallestWindowWidth));
            h = std::clamp(h, kSmallestWindowHeight, std::max(usable.h, kSmallestWindowHeight));
        }
    }
    fullscreen = cfg.fullscreen || kept_settings.fullscreen;
    windowed_w = w;
    windowed_h = h;
#ifdef __EMSCRIPTEN__
    // In a browser the window surface is as many pixels as the canvas has
    // CSS pixels, whatever the screen's density: a canvas of the screen's
    // own pixels would get our picture in its top-left corner. The page
    // scales the canvas up, pixel for pixel.
    Uint32 flags = SDL_WINDOW_RESIZABLE;
#else
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Made once, as the presenter needs it: a renderer never replaces it.
    const Uint32 presenter_flags = choose_presenter(cfg.renderer);
    window = SDL_CreateWindow("Bramblejack", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              flags | presenter_flags);
    if (window == nullptr && presenter_flags != 0) {
        // No GL to make a window for: the CPU's way needs none.
        choose_presenter(renderer_choice::cpu);
        window = SDL_CreateWindow("Bramblejack", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                  h, flags);
    }
    if (window == nullptr) return false;
    SDL_SetWindowMinimumSize(window, kSmallestWindowWidth, kSmallestWindowHeight);
    if (!open_presenter(window)) {
        text_mode();
        return false;
    }
    if (!cfg.log_file.empty()) name_window();
    if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void text_mode() {
    // The last frame is drawn by now: its screenshot is due too.
    finish_frame();
    headless_open = false;
    if (window != nullptr) {
        const window_settings now{windowed_w, windowed_h, fullscreen};
        if (now != kept_settings) save_settings(user_file_path(kSettingsFile), now);
        kept_settings = now;
    }
    close_presenter();
    if (window != nullptr) SDL_DestroyWindow(window);
    window = nullptr;
}

bool display_open() { return window != nullptr || headless_open; }

}  // namespace platform
