#include "engine/pic.h"

#include <new>

#include "engine/utils.h"
#include "engine/vga.h"
#include "kit/archive.h"
#include "modex/modex.h"

namespace {

constexpr int kHeaderSize = 128;
constexpr int kTableSize = 768;

uint16_t word_at(const uint8_t* p, int at) {
    return static_cast<uint16_t>(p[at] | p[at + 1] << 8);
}

}  // namespace

void showpic(int16_t page, const uint8_t* array, uint16_t size) {
    // Too short to hold a header and a colour table: nothing to show.
    if (array == nullptr || size < kHeaderSize + kTableSize) return;

    // 8-bit components down to the DAC's 6 bits.
    const uint8_t* table = array + (size - kTableSize);
    for (int i = 0; i < kTableSize; ++i) palette[i] = static_cast<uint8_t>(table[i] >> 2);

    // The header words are unsigned, so ymax below ymin wraps to a large
    // count; that only means decoding until the data runs out.
    const uint16_t rows = static_cast<uint16_t>(word_at(array, 10) - word_at(array, 6) + 1);
    const int bytes = word_at(array, 66);
    if (bytes == 0) return;  // every row would end before reading anything

    // The picture always starts at the page's top-left corner.
    const int top = 200 * page;
    int pos = kHeaderSize;
    for (int r = 0; r < rows; ++r) {
        const auto y = static_cast<int16_t>(top + r);
        int x = 0;
        while (x < bytes) {
            if (pos >= size) return;  // the data ended early
            const uint8_t b = array[pos++];
            if (b >= 192) {
                if (pos >= size) return;
                const uint8_t v = array[pos++];
                // A run is expanded in full, even past the end of the row.
                const int n = b & 63;
                if (v != 0) {
                    for (int i = 0; i < n; ++i) WRITEPIXELX(static_cast<int16_t>(x + i), y, 0, v);
                }
                x += n;
            } else {
                if (b != 0) WRITEPIXELX(static_cast<int16_t>(x), y, 0, b);
                ++x;
            }
        }
    }
}

pic::pic(const char* name_in) {
    const long length = OPENELEMENT(name_in);
    if (length == -1) terminate("Can't open pic file!");
    file_name = name_in;
    const auto bytes = static_cast<uint16_t>(length);
    // Zeroed: a damaged archive may hold less than the directory promises.
    pcx_file = new (std::nothrow) uint8_t[bytes != 0 ? bytes : 1]();
    if (pcx_file == nullptr) terminate("No room for Pic!");
    ELEMENTREAD(pcx_file, bytes);
    page = 0;
    size = bytes;
}

pic::~pic() { delete[] pcx_file; }

void pic::init(uint8_t set_pal) {
    showpic(page, pcx_file, size);
    delete[] pcx_file;
    pcx_file = nullptr;
    if (set_pal != 0) {
        pause(1, 0);
        // Without a display (tests, tools) the colour table takes it directly.
        if (game_display != nullptr) {
            game_display->setPalette();
        } else {
            FORCE_PALETTE(palette);
        }
    }
}

pic* my_pic = nullptr;

void show_picture(const char* name, uint8_t page, uint8_t set_pal) {
    my_pic = new pic(name);
    my_pic->page = page;
    my_pic->init(set_pal);
    delete my_pic;
    my_pic = nullptr;
}
