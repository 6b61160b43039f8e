/*
 * Draws text and boxes straight into video pages, and puts back what they covered. Loose text is
 * restored by copying from page 2, while a text_box keeps its own copy of the pixels below it. A
 * box runs in a fixed order: size_and_place, get_underbits, box::init, print_text, then reading
 * keys. The saved pixels go back when the box is destroyed, so position, size and page must stay
 * unchanged from the save until then.
 */
#include "engine/text.h"

#include <cstring>
#include <new>

#include "engine/key.h"
#include "engine/utils.h"
#include "modex/modex.h"
#include "platform/platform.h"

namespace {

// The screen bitmap of a page: pages are 16000 addresses apart.
uint16_t page_base(uint8_t page) { return static_cast<uint16_t>(page * 16000); }

int16_t i16(int v) { return static_cast<int16_t>(v); }

void fill(int x0, int y0, int x1, int y1, uint16_t base, uint8_t color) {
    FILLRECTANGLEX(i16(x0), i16(y0), i16(x1), i16(y1), base, color);
}

// The shadow goes down first so that the text covers it where the two overlap. It is drawn for
// every style here, whereas print_text asks has_shadow.
void print_pair(int16_t x, int16_t y, uint16_t base, const char* s, uint8_t color, uint8_t color2,
                uint8_t style) {
    GPRINT(i16(x + 1), i16(y + 1), base, color2, s, 0);
    GPRINT(x, y, base, color, s, style);
}

bool has_shadow(uint8_t text_style) { return text_style == 1 || text_style == 2; }

// Only a key that gives a printable character goes into a typed name: a
// 0 byte from an arrow or function key would cut the name short.
bool printable(uint8_t c) { return c >= 32 && c <= 126; }

}  // namespace

void text_xy(int16_t x, int16_t y, const char* the_string, uint8_t color, uint8_t color2,
             uint8_t style, uint8_t page_in) {
    if (page_in <= 3) {
        print_pair(x, y, page_offsets[page_in], the_string, color, color2, style);
    } else if (page_in == 99) {
        // Both play pages, so the text survives the page flips.
        print_pair(x, y, page_offsets[0], the_string, color, color2, style);
        print_pair(x, y, page_offsets[1], the_string, color, color2, style);
    }
}

// Page 2 must still hold the background without the text. The area comes from the string's length,
// so pass the drawn position and a string at least as long: five characters clear 46 by 10 pixels.
void erase_text(int16_t x, int16_t y, const char* string_in) {
    // Layout reckons 9 px a character; the glyphs and shadow fit inside.
    const int n = static_cast<int>(std::strlen(string_in));
    const int16_t end_x = i16(x + 9 * n + 1);
    const int16_t end_y = i16(y + 10);
    COPYSCREENTOSCREENX(x, y, end_x, end_y, x, y, page_offsets[2], page_offsets[0], 320, 320);
    COPYSCREENTOSCREENX(x, y, end_x, end_y, x, y, page_offsets[2], page_offsets[1], 320, 320);
}

// In a text_box, a position still at (0, 0) later makes size_and_place centre it.
box::box() {
    x = 0;
    y = 0;
    page = 0;
}

// Needs width and height set beforehand. An unknown frame_style paints nothing, and print_text
// likewise prints nothing for it.
void box::init() {
    const uint16_t base = page_base(page);
    const int r = x + width;
    const int b = y + height;
    switch (frame_style) {
        case 0:
            fill(x, y, r, b, base, color);
            break;
        case 1:
            // Each fill covers all but a one-pixel ring of the one before, leaving a bevel of
            // eight shades. With frame_color 7 the rings run from 7 outside to 14 inside.
            for (int i = 0; i < 8; ++i) {
                fill(x + i, y + i, r - i, b - i, base, static_cast<uint8_t>(frame_color + i));
            }
            fill(x + 8, y + 8, r - 8, b - 8, base, color);
            break;
        case 2:
            // The frame colour shows only as a two-pixel drop shadow at the right and bottom, so
            // the face is two pixels smaller than the box each way.
            fill(x + 2, y + 2, r, b, base, frame_color);
            fill(x, y, r - 2, b - 2, base, color);
            break;
        case 3:
            fill(x, y, r, b, base, frame_color);
            fill(x + 1, y + 1, r - 1, b - 1, base, color);
            break;
        default:
            break;
    }
}

text_box::text_box() = default;

// Covers boxes whose pixels were not already put back by hand; put_underbits clears the pointer,
// so they are never restored twice.
text_box::~text_box() {
    if (underbits != nullptr) put_underbits();
}

// Ten characters with inner_height 14, frame_style 1 and text_style 1 give 118 by 31, placed at
// (101, 85) when centred. Centring needs both coordinates at 0 and overwrites them, so a second
// call with a longer caption grows the box from its old corner.
void text_box::size_and_place(int n, int inner_height) {
    width = i16(10 * n + 2);
    height = i16(inner_height);
    if (frame_style == 1) {
        width = i16(width + 16);
        height = i16(height + 16);
    }
    if (has_shadow(text_style)) height = i16(height + 1);
    // Boxes left at (0, 0) are centred on the screen.
    if (x == 0 && y == 0) {
        x = i16(160 - width / 2);
        y = i16(100 - height / 2);
    }
}

void text_box::init(const char* string) {
    size_and_place(static_cast<int>(std::strlen(string)), 14);
    // Must come before box::init, which paints over these pixels.
    get_underbits();
    box::init();
    print_text(string);
    read_key();
}

void text_box::print_text(const char* string) {
    const int n = static_cast<int>(std::strlen(string));
    int lx;
    if (justify == 0) {
        // Characters advance 8 pixels. The halving drops the remainder, so an odd count starts 4
        // pixels right of true centre: 5 characters in a box 52 wide start at x + 10.
        lx = x + width / 2 - (n / 2) * 8;
    } else {
        lx = frame_style == 1 ? x + 10 : x + 4;
    }
    // Where the text goes; its shadow, if any, lies one right and one down.
    int tx = lx;
    int ty = y + 3;
    switch (frame_style) {
        case 0:
        case 3:
            break;
        case 1:
            ty = y + 11;  // below the bevel
            break;
        case 2:
            // Follows the face, which stops two pixels short of the box's right edge.
            tx = lx - 2;
            break;
        default:
            return;
    }
    const uint16_t base = page_base(page);
    if (has_shadow(text_style)) GPRINT(i16(tx + 1), i16(ty + 1), base, text_color2, string, 0);
    GPRINT(i16(tx), i16(ty), base, text_color, string, text_style);
}

void text_box::get_underbits() {
    const int w = width > 0 ? width : 0;
    const int h = height > 0 ? height : 0;
    // A second save discards the first without restoring it.
    delete[] underbits;
    // An empty box still gets one byte, so underbits is non-null whenever a save is held.
    underbits = new (std::nothrow) uint8_t[w * h > 0 ? static_cast<size_t>(w * h) : 1];
    if (underbits == nullptr) terminate("Out of heap!");
    const uint16_t base = page_base(page);
    uint8_t* out = underbits;
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            *out++ = static_cast<uint8_t>(READPIXELX(i16(col), i16(row), base));
        }
    }
}

void text_box::put_underbits() {
    if (underbits == nullptr) return;
    const int w = width > 0 ? width : 0;
    const int h = height > 0 ? height : 0;
    const uint16_t base = page_base(page);
    const uint8_t* in = underbits;
    // Must walk rows and columns exactly as get_underbits did, as the buffer holds no coordinates.
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) WRITEPIXELX(i16(col), i16(row), base, *in++);
    }
    delete[] underbits;
    underbits = nullptr;
}

char* prompt_box::init(const char* string_in, uint8_t max_len_in) {
    max_len = max_len_in;
    size_and_place(static_cast<int>(std::strlen(string_in)), 31);
    get_underbits();
    box::init();
    print_text(string_in);

    const uint16_t base = page_base(page);
    // With max_len 10 the black field is 99 pixels wide: a 2-pixel margin, 80 for the characters,
    // and the rest for the cursor after the last one.
    const int fw = 9 * max_len;
    const int fx = x + width / 2 - (fw + 9) / 2;
    const int fy = y + 15;
    const int16_t text_x = i16(fx + 2);
    const int16_t text_y = i16(fy + 3);
    auto clear_field = [&] { fill(fx, fy, fx + fw + 9, fy + 12, base, 0); };
    clear_field();

    char* answer = new (std::nothrow) char[max_len + 1u];
    if (answer == nullptr) terminate("Out of heap!");
    // A browser page brings up a phone's keyboard while the name is typed.
    struct typing {
        explicit typing(int len) { platform::text_entry(true, len); }
        // Runs on both returns, Enter and Esc, so the phone's keyboard is always dismissed with
        // the prompt.
        ~typing() { platform::text_entry(false, 0); }
        typing(const typing&) = delete;
        typing& operator=(const typing&) = delete;
    } typing_name(max_len);
    answer[0] = '\0';
    int count = 0;
    // Stays at text_x + 8 * count; every change of count has to move it too.
    int cursor_x = text_x;
    GPRINT(text_x, text_y, base, text_color, "_", text_style);

    // The keyboard handler keeps at most the latest key, so no keys typed
    // before the prompt appeared turn up here.
    auto next_char = [] { return static_cast<uint8_t>(read_key() & 0xFF); };
    auto redraw = [&] {
        // Wiping the whole field removes the old cursor and any deleted character.
        clear_field();
        GPRINT(text_x, text_y, base, text_color, answer, text_style);
        GPRINT(i16(cursor_x), text_y, base, text_color, "_", text_style);
    };

    for (uint8_t c = next_char(); c != 13; c = next_char()) {
        if (c == 27) {
            answer[0] = '\0';
            return answer;
        }
        if (count == max_len) beep();
        if (c != 8) {
            // Keeping count at or below max_len leaves the buffer's last byte free for the closing
            // zero.
            if (count < max_len && printable(c)) {
                answer[count++] = static_cast<char>(c);
                answer[count] = '\0';
                cursor_x += 8;
                redraw();
            }
        } else if (count > 0) {
            answer[--count] = '\0';
            cursor_x -= 8;
            redraw();
        } else {
            beep();
        }
    }
    // Enter on an empty field also returns an empty string, so the caller can't tell it from Esc.
    return answer;
}
