#include "platform/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kPictureHeight = 240;  // the monitor's 4:3 height of the 320-wide mode

// The first picture row that shows screen row y at scale k: row r shows
// the screen row under its centre, (r + 1/2) * 200 / 240k, so the extra
// rows fall evenly and symmetrically.
constexpr int first_row(int y, int k) { return (12 * k * y + 4) / 10; }

// One screen row widened k times; K is k when known at compile time, so the
// common scales write their pixels without a loop inside the loop.
template <int K>
void widen_row(const uint8_t* src, const uint32_t* lut, int k, uint32_t* dst) {
    for (int x = 0; x < kScreenWidth; ++x) {
        const uint32_t c = lut[src[x]];
        if constexpr (K > 0) {
            for (int j = 0; j < K; ++j) dst[j] = c;
            dst += K;
        } else {
            std::fill_n(dst, k, c);
            dst += k;
        }
    }
}

void widen_row(const uint8_t* src, const uint32_t* lut, int k, uint32_t* dst) {
    switch (k) {
        case 1: widen_row<1>(src, lut, k, dst); break;
        case 2: widen_row<2>(src, lut, k, dst); break;
        case 3: widen_row<3>(src, lut, k, dst); break;
        case 4: widen_row<4>(src, lut, k, dst); break;
        default: widen_row<0>(src, lut, k, dst); break;
    }
}

}  // namespace

picture_rect fit_picture(int window_w, int window_h) {
    picture_rect r;
    r.scale = std::max(1, std::min(window_w / kScreenWidth, window_h / kPictureHeight));
    r.w = kScreenWidth * r.scale;
    r.h = kPictureHeight * r.scale;
    r.x = (window_w - r.w) / 2;
    r.y = (window_h - r.h) / 2;
    return r;
}

void palette_to_pixels(const uint8_t* dac, const pixel_layout& layout, uint32_t* lut) {
    // The DAC's 6-bit components widen as a VGA monitor shows them: the top
    // bits repeat into the bottom, so 63 is full white.
    auto widen = [](uint8_t v) -> uint32_t {
        v &= 63;
        return static_cast<uint32_t>(v << 2 | v >> 4);
    };
    for (int i = 0; i < 256; ++i) {
        lut[i] = layout.fixed | widen(dac[i * 3]) << layout.red_shift |
                 widen(dac[i * 3 + 1]) << layout.green_shift | widen(dac[i * 3 + 2]) << layout.blue_shift;
    }
}

void draw_picture(const uint8_t* pixels, const uint32_t* lut, const picture_rect& at,
                  uint32_t* image, int width, int height, int pitch) {
    const int k = at.scale;
    const int col0 = std::max(0, -at.x);
    const int col1 = std::min(at.w, width - at.x);
    const int row0 = std::max(0, -at.y);
    const int row1 = std::min(at.h, height - at.y);
    if (col0 >= col1 || row0 >= row1) return;
    const bool whole_rows = col0 == 0 && col1 == at.w;
    const size_t row_bytes = static_cast<size_t>(col1 - col0) * sizeof(uint32_t);
    auto row_at = [&](int r) {
        return image + static_cast<ptrdiff_t>(at.y + r) * pitch + (at.x + col0);
    };
    for (int y = 0; y < kScreenHeight; ++y) {
        const int first = std::max(first_row(y, k), row0);
        const int end = std::min(first_row(y + 1, k), row1);
        if (first >= end) continue;
        const uint8_t* src = pixels + y * kScreenWidth;
        uint32_t* dst = row_at(first);
        if (whole_rows) {
            widen_row(src, lut, k, dst);
        } else {
            // Only a window smaller than the picture clips it.
            for (int c = col0; c < col1; ++c) dst[c - col0] = lut[src[c / k]];
        }
        // Each screen row is converted once; its repeats are copies.
        for (int r = first + 1; r < end; ++r) std::memcpy(row_at(r), dst, row_bytes);
    }
}

void draw_borders(const picture_rect& at, uint32_t black, uint32_t* image, int width, int height,
                  int pitch) {
    const int top = std::clamp(at.y, 0, height);
    const int bottom = std::clamp(at.y + at.h, top, height);
    const int left = std::clamp(at.x, 0, width);
    const int right = std::clamp(at.x + at.w, left, width);
    for (int r = 0; r < height; ++r) {
        uint32_t* row = image + static_cast<ptrdiff_t>(r) * pitch;
        if (r < top || r >= bottom) {
            std::fill_n(row, width, black);
        } else {
            std::fill_n(row, left, black);
            std::fill_n(row + right, width - right, black);
        }
    }
}

bool is_software_gl(const char* gl_renderer) {
    if (gl_renderer == nullptr) return true;
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "lavapipe",
                             "GDI Generic", "Basic Render Driver"}) {
        if (std::strstr(gl_renderer, name) != nullptr) return true;
    }
    return false;
}

namespace {

enum class path { closed, cpu, gpu };

path way = path::closed;
SDL_Window* window = nullptr;
bool whole_window = true;  // the borders too, and all of it to the screen
picture_rect at;
pixel_layout layout;
uint32_t lut[256];

// The frame on the screen, to skip one that is the same: the title, a
// pause and the menus stand still for most of their frames, and a still
// picture should cost nothing.
uint8_t shown_pixels[kScreenWidth * kScreenHeight];
uint8_t shown_dac[768];
bool shown = false;

bool same_as_shown(const uint8_t* pixels, const uint8_t* dac) {
    return shown && !whole_window && std::memcmp(dac, shown_dac, sizeof shown_dac) == 0 &&
           std::memcmp(pixels, shown_pixels, sizeof shown_pixels) == 0;
}

void remember_shown(const uint8_t* pixels, const uint8_t* dac) {
    std::memcpy(shown_pixels, pixels, sizeof shown_pixels);
    std::memcpy(shown_dac, dac, sizeof shown_dac);
    shown = true;
}

// The CPU path: the window surface, as last seen.
SDL_Surface* surface = nullptr;
int surface_w = 0;
int surface_h = 0;

// The GPU path: a streaming texture the size of the window.
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int texture_w = 0;
int texture_h = 0;

// A machine without a GPU device has no GPU to ask (Linux names them all
// under /dev), and creating a GL context costs a good tenth of a second.
bool gpu_device_present() {
#if defined(__EMSCRIPTEN__)
    // A browser's canvas takes our pixels in one copy; WebGL would add one.
    return false;
#elif defined(__linux__)
    std::error_code ec;
    for (const char* dev : {"/dev/nvidiactl", "/dev/dxg"}) {
        if (std::filesystem::exists(dev, ec)) return true;
    }
    return std::filesystem::is_directory("/dev/dri", ec) &&
           !std::filesystem::is_empty("/dev/dri", ec);
#else
    return true;
#endif
}

// Asks the GL itself what it runs on: SDL's renderer calls itself
// accelerated on llvmpipe too. A hidden window and a context, once.
bool gl_is_hardware() {
    if (!gpu_device_present()) return false;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe == nullptr) return false;
    bool hardware = false;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context != nullptr) {
        using get_string_fn = const unsigned char* (*)(unsigned);
        auto get_string = reinterpret_cast<get_string_fn>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned kGlRenderer = 0x1F01;
        if (get_string != nullptr) {
            hardware = !is_software_gl(reinterpret_cast<const char*>(get_string(kGlRenderer)));
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return hardware;
}

// Packed 32-bit pixels with 8-bit red, green and blue.
bool layout_of(const SDL_PixelFormat* f, pixel_layout* out) {
    if (f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) return false;
    *out = {f->Rshift, f->Gshift, f->Bshift, f->Amask};
    return true;
}

bool open_cpu() {
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    if (SDL_PIXELTYPE(format) != SDL_PIXELTYPE_PACKED32 ||
        SDL_PIXELLAYOUT(format) != SDL_PACKEDLAYOUT_8888) {
        return false;
    }
    // The X11 shared-memory image, not a texture SDL would scale for us.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr || !layout_of(s->format, &layout)) return false;
    way = path::cpu;
    return true;
}

// The way chosen before the window is made, and for the GPU the renderer
// that takes it.
path chosen = path::closed;
bool gpu_forced = false;
int gpu_driver = -1;

// The accelerated renderer SDL would take first (or the one SDL_RENDER_DRIVER
// names), and the window flags it needs. A GL or Metal renderer made on a
// window without them has SDL destroy the window and make it again: a
// window that appears, vanishes and appears again.
int first_accelerated_driver(Uint32* window_flags) {
    const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) != 0 || info.name == nullptr) continue;
        if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) continue;
        if (wanted != nullptr && *wanted != '\0' && SDL_strcasecmp(wanted, info.name) != 0) continue;
        const bool gles2 = std::strcmp(info.name, "opengles2") == 0;
        if (gles2 || std::strcmp(info.name, "opengles") == 0) {
            // The context these renderers ask for; another would have
            // them make the window again.
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gles2 ? 2 : 1);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles2 ? 0 : 1);
            *window_flags = SDL_WINDOW_OPENGL;
        } else if (std::strcmp(info.name, "opengl") == 0) {
            // SDL's defaults (2.1, no profile) are what its GL renderer asks for.
            *window_flags = SDL_WINDOW_OPENGL;
        } else if (std::strcmp(info.name, "metal") == 0) {
            *window_flags = SDL_WINDOW_METAL;
        } else {
            *window_flags = 0;  // Direct3D and the like take any window
        }
        return i;
    }
    return -1;
}

// SDL's software renderer takes any window as it is, and converts.
SDL_Renderer* software_renderer() { return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE); }

bool open_gpu(bool forced) {
    if (gpu_driver >= 0) renderer = SDL_CreateRenderer(window, gpu_driver, SDL_RENDERER_ACCELERATED);
    // Asked for by name: whatever renderer there is still takes the texture.
    if (renderer == nullptr && forced) renderer = software_renderer();
    if (renderer == nullptr) return false;
    layout = pixel_layout{};  // ARGB8888
    way = path::gpu;
    return true;
}

void present_cpu(const uint8_t* pixels, const uint8_t* dac) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (s == nullptr) return;
    if (s != surface || s->w != surface_w || s->h != surface_h) {
        // A new size, or a new surface: SDL makes one after a resize.
        if (!layout_of(s->format, &layout)) return;
        surface = s;
        surface_w = s->w;
        surface_h = s->h;
        at = fit_picture(s->w, s->h);
        whole_window = true;
    }
    if (same_as_shown(pixels, dac)) return;
    palette_to_pixels(dac, layout, lut);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    auto* image = static_cast<uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    if (whole_window) draw_borders(at, layout.fixed, image, s->w, s->h, pitch);
    draw_picture(pixels, lut, at, image, s->w, s->h, pitch);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    remember_shown(pixels, dac);
    if (whole_window) {
        SDL_UpdateWindowSurface(window);
        whole_window = false;
        return;
    }
    // The borders are there already: only the picture goes over.
    SDL_Rect r{std::max(at.x, 0), std::max(at.y, 0), std::min(at.w, s->w), std::min(at.h, s->h)};
    SDL_UpdateWindowSurfaceRects(window, &r, 1);
}

void present_gpu(const uint8_t* pixels, const uint8_t* dac) {
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    if (texture == nullptr || w != texture_w || h != texture_h) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    w, h);
        texture_w = texture != nullptr ? w : 0;
        texture_h = texture != nullptr ? h : 0;
        if (texture == nullptr) return;
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        at = fit_picture(w, h);
        whole_window = true;
    }
    if (same_as_shown(pixels, dac)) return;
    // The texture keeps its borders: after the first time only the
    // picture's rectangle is written and uploaded.
    SDL_Rect lock{0, 0, w, h};
    if (!whole_window) lock = {std::max(at.x, 0), std::max(at.y, 0), std::min(at.w, w), std::min(at.h, h)};
    void* locked = nullptr;
    int pitch = 0;
    palette_to_pixels(dac, layout, lut);
    if (SDL_LockTexture(texture, &lock, &locked, &pitch) != 0) return;
    auto* image = static_cast<uint32_t*>(locked);
    picture_rect in_lock = at;
    in_lock.x -= lock.x;
    in_lock.y -= lock.y;
    if (whole_window) draw_borders(in_lock, layout.fixed, image, lock.w, lock.h, pitch / 4);
    draw_picture(pixels, lut, in_lock, image, lock.w, lock.h, pitch / 4);
    SDL_UnlockTexture(texture);
    remember_shown(pixels, dac);
    whole_window = false;
    // One copy, pixel for pixel: the renderer scales nothing.
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

}  // namespace

uint32_t choose_presenter(renderer_choice choice) {
    close_presenter();
    gpu_forced = choice == renderer_choice::gpu;
    gpu_driver = -1;
    chosen = path::cpu;
    Uint32 flags = 0;
    // The probe comes first: its hidden window is gone before ours is made.
    if (gpu_forced || (choice == renderer_choice::automatic && gl_is_hardware())) {
        gpu_driver = first_accelerated_driver(&flags);
        if (gpu_driver >= 0 || gpu_forced) chosen = path::gpu;
    }
    return flags;
}

bool open_presenter(SDL_Window* w) {
    close_presenter();
    window = w;
    whole_window = true;
    shown = false;
    if (chosen == path::gpu && open_gpu(gpu_forced)) return true;
    if (open_cpu()) return true;
    // A window surface of another format: the software renderer converts it.
    if (chosen != path::gpu && (renderer = software_renderer()) != nullptr) {
        layout = pixel_layout{};
        way = path::gpu;
        return true;
    }
    window = nullptr;
    return false;
}

void close_presenter() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
    texture_w = 0;
    texture_h = 0;
    surface = nullptr;
    surface_w = 0;
    surface_h = 0;
    window = nullptr;
    way = path::closed;
}

void present_frame(const uint8_t* pixels, const uint8_t* dac) {
    if (way == path::cpu) present_cpu(pixels, dac);
    if (way == path::gpu) present_gpu(pixels, dac);
}

void presenter_window_event(int event) {
    switch (event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            whole_window = true;
            break;
        default:
            break;
    }
}

const char* presenter_path() {
    switch (way) {
        case path::cpu: return "cpu";
        case path::gpu: return "gpu";
        default: return "";
    }
}

void convert_screen(const uint8_t* pixels, const uint8_t* dac, uint32_t* out) {
    uint32_t colours[256];
    palette_to_pixels(dac, pixel_layout{}, colours);
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) out[i] = colours[pixels[i]];
}

}  // namespace platform
