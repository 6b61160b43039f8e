// The planar 320x200x256 video memory and the routines that draw into it.
//
// Four planes of 64K each; pixel (x, y) of a bitmap with base B and width W
// sits in plane x & 3 at address B + y * (W / 4) + (x >> 2). Every address
// computation is done in 16 bits and wraps, so nothing a caller passes can
// reach outside the planes.
#pragma once

#include <cstdint>

// One alignment of a downloaded cel: the cel shifted right by `a` pixels.
struct AlignedMaskedImage {
    int16_t ImageWidth = 0;   // row width in video addresses
    uint16_t ImagePtr = 0;    // video address of the top-left address
    uint8_t* SrcPtr = nullptr;  // ImageWidth * high plane-mask bytes
};

// One cel downloaded into video memory, in all four alignments.
struct FastMaskedImage {
    AlignedMaskedImage* Alignments[4] = {nullptr, nullptr, nullptr, nullptr};
    int16_t wide = 0;
    int16_t high = 0;
};

// The whole video card as the game sees it.
struct vga_state {
    uint8_t planes[4][65536];
    uint16_t start_address;  // display start (CRTC 0x0C/0x0D)
    uint8_t dac[768];        // colour table: 256 x (r, g, b), 0..63 each
};

extern vga_state vga;

extern const uint16_t page_offsets[4];
extern const uint8_t left_edge_masks[4];
extern const uint8_t right_edge_masks[4];

// The retrace: every wait for a vertical retrace calls this hook. The
// engine points it at the platform's 70 Hz frame clock; until then it does
// nothing, which keeps the routines usable in tests and tools.
using retrace_fn = void (*)();
void set_retrace_wait(retrace_fn fn);
void wait_retrace();

void FILLRECTANGLEX(int16_t start_x, int16_t start_y, int16_t end_x, int16_t end_y,
                    uint16_t page_base, uint16_t color);
void COPYSYSTEMTOSCREENMASKEDX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                               int16_t src_end_y, int16_t dest_x, int16_t dest_y,
                               const uint8_t* src, uint16_t dest_page_base, int16_t src_width,
                               int16_t dest_width);
void COPYSYSTEMTOSCREENX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                         int16_t src_end_y, int16_t dest_x, int16_t dest_y, const uint8_t* src,
                         uint16_t dest_page_base, int16_t src_width, int16_t dest_width);
void COPYSCREENTOSCREENMASKEDX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                               int16_t src_end_y, int16_t dest_x, int16_t dest_y,
                               const FastMaskedImage* image, uint16_t dest_page_base,
                               int16_t dest_width);
void COPYSCREENTOSCREENX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                         int16_t src_end_y, int16_t dest_x, int16_t dest_y,
                         uint16_t src_page_base, uint16_t dest_page_base, int16_t src_width,
                         int16_t dest_width);
void WRITEPIXELX(int16_t x, int16_t y, uint16_t page_base, uint16_t color);
uint16_t READPIXELX(int16_t x, int16_t y, uint16_t page_base);
void SHOWPAGE(uint16_t start_offset);
void SET320X200MODE();
void SETBIOS8X8FONT();
void GPRINT(int16_t x, int16_t y, uint16_t page_base, uint16_t color, const char* text,
            uint16_t shade);

// Palette routines. Each argument is a 768-byte palette.
void WAITVBLANK();
void FORCE_PALETTE(const uint8_t* pal);
void SHIFT_PALETTE(int16_t sx3, int16_t ex3, uint8_t* pal);
void PALUP(const uint8_t* target);
void PALDOWN(const uint8_t* source);

// The screen as the monitor sees it: 320x200 colour indices read from the
// display start address (wrapping), row by row; or from the start given.
void read_screen(uint8_t* out /* 64000 bytes */);
void read_screen(uint8_t* out, uint16_t start_address);

// The 8x8 glyphs for codes 0..127, 8 bytes each, top row first, MSB leftmost.
extern const uint8_t font8x8[128 * 8];

// The colour table the VGA loads when it enters mode 0x13.
extern const uint8_t vga_default_palette[768];
