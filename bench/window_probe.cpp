// What a window of the game can cost at least on this machine: a 320x200
// screen of colour indices, changing every frame, scaled on the CPU
// (colour lookup, each pixel a whole number wide, the rows repeated for
// 4:3) and shown through SDL's window surface (X11 shared memory) at 70
// frames a second, asleep in between, and nothing else. tools/measure.sh
// times it beside the game. It shares no code with the game's presenter.
//   window_probe [--scale N] [--fullscreen] [--seconds S]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    int scale = 3;
    bool fullscreen = false;
    double seconds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
            fullscreen = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: window_probe [--scale N] [--fullscreen] [--seconds S]\n");
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window_probe: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("window probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                         240 * scale, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (window == nullptr) {
        std::fprintf(stderr, "window_probe: %s\n", SDL_GetError());
        return 1;
    }

    std::vector<uint8_t> screen(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) screen[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>((x / 8) ^ y);
    }
    std::vector<uint32_t> row;
    uint32_t colours[256];
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t start = SDL_GetPerformanceCounter();
    const long frames = static_cast<long>(seconds * 70);
    for (long frame = 0; frame < frames; ++frame) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev) != 0) {
            if (ev.type == SDL_QUIT) frame = frames;
        }
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (s == nullptr || s->format->BytesPerPixel != 4) break;
        // A colour table that turns every frame, from 6-bit components.
        for (int i = 0; i < 256; ++i) {
            auto six = [&](int v) { return static_cast<Uint8>((v & 63) << 2 | (v & 63) >> 4); };
            const int c = i + static_cast<int>(frame);
            colours[i] = SDL_MapRGB(s->format, six(c), six(c * 3), six(255 - c));
        }
        const int k = std::max(1, std::min(s->w / 320, s->h / 240));
        const int w = std::min(320 * k, s->w);
        const int h = std::min(240 * k, s->h);
        const int x0 = (s->w - w) / 2;
        const int y0 = (s->h - h) / 2;
        row.resize(static_cast<size_t>(320 * k));
        SDL_LockSurface(s);
        auto* pixels = static_cast<uint8_t*>(s->pixels);
        int made = -1;  // the screen row now in `row`
        for (int y = 0; y < h; ++y) {
            const int src = (2 * y + 1) * 200 / (480 * k);
            if (src != made) {
                const uint8_t* in = &screen[static_cast<size_t>(src * 320)];
                for (int x = 0; x < 320; ++x) std::fill_n(&row[static_cast<size_t>(x * k)], k, colours[in[x]]);
                made = src;
            }
            std::memcpy(pixels + (y0 + y) * s->pitch + x0 * 4, row.data(), static_cast<size_t>(w) * 4);
        }
        SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(window);

        const uint64_t due = start + static_cast<uint64_t>(frame + 1) * freq / 70;
        uint64_t now = 0;
        while ((now = SDL_GetPerformanceCounter()) < due) {
            std::this_thread::sleep_for(std::chrono::microseconds((due - now) * 1000000 / freq));
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
