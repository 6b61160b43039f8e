// The planar video memory and the drawing routines that work on it.
//
// Every video address is kept in a uint16_t, so whatever coordinates a
// caller passes, the routines wrap at 65536 exactly as the card did and can
// never touch anything outside the four planes.
//
// The card moved a row one address (four planes) at a time; here the work
// is done plane by plane instead. The planes never mix (plane p only ever
// reads or writes plane p), so the order in which each plane's bytes are
// touched, and therefore every pixel, is the same, and each plane's part of
// a row becomes one memset or memcpy.
#include "modex/modex.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

vga_state vga;

const uint16_t page_offsets[4] = {0, 16000, 32000, 48000};
const uint8_t left_edge_masks[4] = {15, 14, 12, 8};
const uint8_t right_edge_masks[4] = {15, 1, 3, 7};

namespace {

constexpr int64_t kPlaneSize = 65536;
constexpr int kScreenStride = 80;  // addresses per row of the 320-wide screen

retrace_fn retrace_hook = nullptr;
const uint8_t* bios_font = nullptr;

constexpr uint16_t wrap(int64_t address) { return static_cast<uint16_t>(address); }

// Sets `len` addresses of one plane from `at` upward, wrapping at the end.
void fill_span(uint8_t* plane, uint16_t at, int64_t len, uint8_t color) {
    if (len >= kPlaneSize) {  // goes all the way round: the whole plane
        std::memset(plane, color, kPlaneSize);
        return;
    }
    while (len > 0) {
        const int64_t chunk = std::min(len, kPlaneSize - at);
        std::memset(plane + at, color, static_cast<size_t>(chunk));
        at = wrap(at + chunk);
        len -= chunk;
    }
}

// Copies `len` addresses within one plane, lowest address first as the
// latch copy does; if the destination runs into the source ahead of it,
// the bytes just written are copied again, as they would be on the card.
void copy_span(uint8_t* plane, uint16_t to, uint16_t from, int64_t len) {
    while (len > 0) {
        const int64_t chunk = std::min({len, kPlaneSize - to, kPlaneSize - from});
        uint8_t* d = plane + to;
        const uint8_t* s = plane + from;
        if (d > s && d < s + chunk) {
            for (int64_t i = 0; i < chunk; ++i) d[i] = s[i];
        } else {
            std::memmove(d, s, static_cast<size_t>(chunk));
        }
        to = wrap(to + chunk);
        from = wrap(from + chunk);
        len -= chunk;
    }
}

// Which addresses of a row plane p gets, for a row that is n + 1 addresses
// wide with the given edge masks: always one run, [first, first + count).
struct plane_run {
    int first;
    int count;
};

plane_run run_for_plane(int n, uint8_t left_mask, uint8_t right_mask, int p) {
    const int first = (left_mask >> p) & 1 ? 0 : 1;
    const int last = (right_mask >> p) & 1 ? n : n - 1;
    return {first, std::max(0, last - first + 1)};
}

// Copies the byte-per-pixel source rows into the planes. The source of row
// j starts at rows + j * row_pitch. Pixel i of a row goes to plane
// (dest_x + i) & 3 at row address + ((dest_x & 3) + i) >> 2.
template <bool ZeroIsClear>
void system_to_screen(const uint8_t* rows, ptrdiff_t row_pitch, int w, int h, int16_t dest_x,
                      int16_t dest_y, uint16_t dest_page_base, int16_t dest_width) {
    const int dest_stride = dest_width >> 2;
    const int a = dest_x & 3;
    uint16_t row_address = wrap(int64_t{dest_page_base} + int64_t{dest_y} * dest_stride + (dest_x >> 2));
    for (int j = 0; j < h; ++j) {
        for (int plane = 0; plane < 4; ++plane) {
            uint8_t* dst = vga.planes[plane];
            const int i0 = (plane - a) & 3;  // first pixel of the row in this plane
            uint16_t at = wrap(row_address + ((a + i0) >> 2));
            for (int i = i0; i < w; i += 4, ++at) {
                const uint8_t v = rows[i];
                if (!ZeroIsClear || v != 0) dst[at] = v;
            }
        }
        rows += row_pitch;
        row_address = wrap(row_address + dest_stride);
    }
}

}  // namespace

void set_retrace_wait(retrace_fn fn) { retrace_hook = fn; }

void wait_retrace() {
    if (retrace_hook != nullptr) retrace_hook();
}

void FILLRECTANGLEX(int16_t start_x, int16_t start_y, int16_t end_x, int16_t end_y,
                    uint16_t page_base, uint16_t color) {
    const int h = end_y - start_y;
    if (end_x - start_x <= 0 || h <= 0) return;
    const int n = ((end_x - 1) - (start_x & ~3)) >> 2;
    const uint8_t left = left_edge_masks[start_x & 3];
    const uint8_t right = right_edge_masks[end_x & 3];
    const uint8_t c = static_cast<uint8_t>(color);
    const uint16_t row0 = wrap(int64_t{page_base} + int64_t{kScreenStride} * start_y + (start_x >> 2));

    for (int p = 0; p < 4; ++p) {
        const plane_run run = run_for_plane(n, left, right, p);
        if (run.count == 0) continue;
        uint16_t at = wrap(row0 + run.first);
        if (run.count == kScreenStride) {
            // Whole rows back to back: one run down the plane.
            fill_span(vga.planes[p], at, int64_t{run.count} * h, c);
            continue;
        }
        for (int y = 0; y < h; ++y) {
            fill_span(vga.planes[p], at, run.count, c);
            at = wrap(at + kScreenStride);
        }
    }
}

void COPYSYSTEMTOSCREENMASKEDX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                               int16_t src_end_y, int16_t dest_x, int16_t dest_y,
                               const uint8_t* src, uint16_t dest_page_base, int16_t src_width,
                               int16_t dest_width) {
    const int w = src_end_x - src_start_x;
    const int h = src_end_y - src_start_y;
    if (w <= 0 || h <= 0) return;
    // The source is one packed run: src_width only places its start.
    const uint8_t* run = src + ptrdiff_t{src_start_y} * src_width + src_start_x;
    system_to_screen<true>(run, w, w, h, dest_x, dest_y, dest_page_base, dest_width);
}

void COPYSYSTEMTOSCREENX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                         int16_t src_end_y, int16_t dest_x, int16_t dest_y, const uint8_t* src,
                         uint16_t dest_page_base, int16_t src_width, int16_t dest_width) {
    const int w = src_end_x - src_start_x;
    const int h = src_end_y - src_start_y;
    if (w <= 0 || h <= 0) return;
    const uint8_t* rows = src + ptrdiff_t{src_start_y} * src_width + src_start_x;
    system_to_screen<false>(rows, src_width, w, h, dest_x, dest_y, dest_page_base, dest_width);
}

void COPYSCREENTOSCREENMASKEDX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                               int16_t src_end_y, int16_t dest_x, int16_t dest_y,
                               const FastMaskedImage* image, uint16_t dest_page_base,
                               int16_t dest_width) {
    const int h = src_end_y - src_start_y;
    if (src_end_x <= src_start_x || h <= 0 || image == nullptr) return;
    const int a = dest_x & 3;  // each alignment has its own shifted copy
    const AlignedMaskedImage* aligned = image->Alignments[a];
    if (aligned == nullptr) return;

    const int n = ((src_end_x + a + 3) - ((src_start_x + a) & ~3)) >> 2;
    const int image_width = aligned->ImageWidth;
    const int dest_stride = dest_width >> 2;
    const int64_t offset = int64_t{src_start_y} * image_width + (src_start_x >> 2);
    uint16_t s = wrap(aligned->ImagePtr + offset);
    const uint8_t* m = aligned->SrcPtr + offset;
    uint16_t d = wrap(int64_t{dest_page_base} + int64_t{dest_y} * dest_stride + (dest_x >> 2));

    for (int row = 0; row < h; ++row) {
        const bool wraps = s + n > kPlaneSize || d + n > kPlaneSize;
        if (!wraps) {
            // Sprites are mostly whole addresses, opaque or empty: those
            // take one test each.
            for (int k = 0; k < n; ++k) {
                const uint8_t mask = m[k];
                if (mask == 0) continue;
                const int from = s + k;
                const int to = d + k;
                if (mask == 15) {
                    vga.planes[0][to] = vga.planes[0][from];
                    vga.planes[1][to] = vga.planes[1][from];
                    vga.planes[2][to] = vga.planes[2][from];
                    vga.planes[3][to] = vga.planes[3][from];
                    continue;
                }
                for (int p = 0; p < 4; ++p) {
                    if ((mask >> p) & 1) vga.planes[p][to] = vga.planes[p][from];
                }
            }
        } else {
            for (int p = 0; p < 4; ++p) {
                uint8_t* plane = vga.planes[p];
                for (int k = 0; k < n; ++k) {
                    if ((m[k] >> p) & 1) plane[wrap(d + k)] = plane[wrap(s + k)];
                }
            }
        }
        s = wrap(s + image_width);
        m += image_width;
        d = wrap(d + dest_stride);
    }
}

void COPYSCREENTOSCREENX(int16_t src_start_x, int16_t src_start_y, int16_t src_end_x,
                         int16_t src_end_y, int16_t dest_x, int16_t dest_y,
                         uint16_t src_page_base, uint16_t dest_page_base, int16_t src_width,
                         int16_t dest_width) {
    const int h = src_end_y - src_start_y;
    if (src_end_x <= src_start_x || h <= 0) return;
    const int n = ((src_end_x - 1) - (src_start_x & ~3)) >> 2;
    const uint8_t left = left_edge_masks[src_start_x & 3];
    const uint8_t right = right_edge_masks[src_end_x & 3];
    const int src_stride = src_width >> 2;
    const int dest_stride = dest_width >> 2;
    const uint16_t src_row0 =
        wrap(int64_t{src_page_base} + int64_t{src_start_y} * src_stride + (src_start_x >> 2));
    const uint16_t dest_row0 =
        wrap(int64_t{dest_page_base} + int64_t{dest_y} * dest_stride + (dest_x >> 2));

    for (int p = 0; p < 4; ++p) {
        const plane_run run = run_for_plane(n, left, right, p);
        if (run.count == 0) continue;
        uint16_t from = wrap(src_row0 + run.first);
        uint16_t to = wrap(dest_row0 + run.first);
        if (run.count == src_stride && run.count == dest_stride) {
            // Whole rows back to back on both sides: one run down the plane.
            copy_span(vga.planes[p], to, from, int64_t{run.count} * h);
            continue;
        }
        for (int y = 0; y < h; ++y) {
            copy_span(vga.planes[p], to, from, run.count);
            from = wrap(from + src_stride);
            to = wrap(to + dest_stride);
        }
    }
}

void WRITEPIXELX(int16_t x, int16_t y, uint16_t page_base, uint16_t color) {
    vga.planes[x & 3][wrap(int64_t{page_base} + int64_t{kScreenStride} * y + (x >> 2))] =
        static_cast<uint8_t>(color);
}

uint16_t READPIXELX(int16_t x, int16_t y, uint16_t page_base) {
    return vga.planes[x & 3][wrap(int64_t{page_base} + int64_t{kScreenStride} * y + (x >> 2))];
}

void SHOWPAGE(uint16_t start_offset) {
    // No blanking to wait out in the model; the new start applies from the
    // next frame, and the call returns at that frame boundary.
    vga.start_address = start_offset;
    wait_retrace();
}

void SET320X200MODE() {
    std::memset(vga.planes, 0, sizeof vga.planes);
    vga.start_address = 0;
    std::memcpy(vga.dac, vga_default_palette, sizeof vga.dac);
}

void SETBIOS8X8FONT() { bios_font = font8x8; }

void GPRINT(int16_t x, int16_t y, uint16_t page_base, uint16_t color, const char* text,
            uint16_t shade) {
    if (bios_font == nullptr || text == nullptr) return;
    const uint8_t base_color = static_cast<uint8_t>(color);
    uint16_t cell_x = static_cast<uint16_t>(x);  // advances in 16 bits like the rest
    for (; *text != '\0'; ++text, cell_x = static_cast<uint16_t>(cell_x + 8)) {
        const auto code = static_cast<uint8_t>(*text);
        if (code >= 128) continue;  // the table holds codes 0 to 127 only
        const uint8_t* glyph = bios_font + 8 * code;
        for (int r = 0; r < 8; ++r) {
            const uint8_t bits = glyph[r];
            if (bits == 0) continue;
            const uint16_t row_color = shade != 0 ? static_cast<uint8_t>(base_color + r) : base_color;
            const auto py = static_cast<int16_t>(y + r);
            for (int b = 7; b >= 0; --b) {
                if ((bits >> b) & 1) {
                    WRITEPIXELX(static_cast<int16_t>(cell_x + (7 - b)), py, page_base, row_color);
                }
            }
        }
    }
}

void read_screen(uint8_t* out) { read_screen(out, vga.start_address); }

void read_screen(uint8_t* out, uint16_t start_address) {
    // Runs every tick: one address at a time gives four pixels, one per plane.
    const uint8_t* p0 = vga.planes[0];
    const uint8_t* p1 = vga.planes[1];
    const uint8_t* p2 = vga.planes[2];
    const uint8_t* p3 = vga.planes[3];
    for (int y = 0; y < 200; ++y) {
        const uint16_t row = wrap(int64_t{start_address} + int64_t{kScreenStride} * y);
        for (int i = 0; i < kScreenStride; ++i) {
            const uint16_t a = static_cast<uint16_t>(row + i);
            out[0] = p0[a];
            out[1] = p1[a];
            out[2] = p2[a];
            out[3] = p3[a];
            out += 4;
        }
    }
}
