// The picture a player sees: the 320x200 screen through the colour table,
// each pixel a whole number of window pixels wide and its 200 rows spread
// evenly over 240 per step of scale, as a VGA monitor shows the mode at 4:3,
// centred on black. We draw it on the CPU into the window's own pixels and
// hand it over in one copy: through the window surface (X11's shared
// memory) when there is no GPU, as a streaming texture the size of the
// window when there is one. Scaling through Mesa's software GL, which is
// what a machine without a GPU driver has, costs many times as much.
#pragma once

#include <cstdint>

#include "platform/options.h"

struct SDL_Window;

namespace platform {

// Where the picture goes in a window of window_w x window_h pixels: the
// biggest whole-number fit of 320x240, centred. A window smaller than that
// shows the middle of the picture at scale 1, clipped.
struct picture_rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int scale = 1;
};
picture_rect fit_picture(int window_w, int window_h);

// Where a 32-bit pixel keeps its 8-bit red, green and blue, and the bits
// always set in it (an opaque alpha, where it has one).
struct pixel_layout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    uint32_t fixed = 0xFF000000u;
};

// The 256 entries of a colour table (6-bit components, as the DAC holds
// them) as pixels; the monitor showed 63 as full brightness.
void palette_to_pixels(const uint8_t* dac, const pixel_layout& layout, uint32_t* lut);

// Draws 320x200 colour indices at `at` into an image of width x height
// 32-bit pixels, pitch pixels from one row to the next; only where the
// picture and the image overlap, and nothing outside the picture.
void draw_picture(const uint8_t* pixels, const uint32_t* lut, const picture_rect& at,
                  uint32_t* image, int width, int height, int pitch);
// Everything of the image outside the picture, in `black`.
void draw_borders(const picture_rect& at, uint32_t black, uint32_t* image, int width, int height,
                  int pitch);

// Mesa's llvmpipe, softpipe and the like: a GL that is the CPU after all.
bool is_software_gl(const char* gl_renderer);

// The window's presenter. The way to the screen is chosen before the
// window is made (with renderer_choice::automatic: a texture when the GL is
// a real GPU's), and gives the SDL_WindowFlags the window must be made
// with: a renderer made on a window without them would have SDL replace
// the window.
uint32_t choose_presenter(renderer_choice choice);
// Opens the chosen way on the window made with those flags; false when
// none works.
bool open_presenter(SDL_Window* window);
void close_presenter();
// Shows one frame: 64000 colour indices through a 768-byte colour table.
void present_frame(const uint8_t* pixels, const uint8_t* dac);
// An SDL_WINDOWEVENT: after an expose or a change of size the borders are
// drawn and the whole window is handed over again.
void presenter_window_event(int event);
// "cpu" or "gpu", the way chosen; "" when closed.
const char* presenter_path();

}  // namespace platform
