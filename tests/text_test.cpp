/*
 * Checks text, boxes and prompts by what they leave in the emulated VGA memory. A test takes a
 * snapshot, draws, and compares the changed pixels with a map built from the 8 x 8 font, or with
 * chosen spots. Prompts wait for keys, so a hook called at each retrace types the next group from
 * a script held in globals. That script and its counters must be reset before each prompt that is
 * given new keys.
 */
#include <gtest/gtest.h>

#include "kit/worx.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/text.h"
#include "modex/modex.h"
#include "platform/bios_keyboard.h"

namespace {

// Pixels by (x, row), where row counts on from page 0 through the pages
// (page p row y is row 200 p + y).
using pixel_map = std::map<std::pair<int, int>, int>;

// Copies all four planes whole rather than one page, so a stray write to any page shows up.
std::vector<uint8_t> snapshot() {
    std::vector<uint8_t> all(sizeof vga.planes);
    std::memcpy(all.data(), vga.planes, all.size());
    return all;
}

bool planes_equal(const std::vector<uint8_t>& before) {
    return std::memcmp(before.data(), vga.planes, before.size()) == 0;
}

// Every pixel that differs from the snapshot, with its new colour.
pixel_map changes(const std::vector<uint8_t>& before) {
    pixel_map out;
    for (int p = 0; p < 4; ++p) {
        for (int a = 0; a < 65536; ++a) {
            // Each address holds four neighbouring pixels, one per plane, 80 addresses to a row.
            // Plane 2, address 16085 is x = 5 * 4 + 2 = 22, row 201, which is page 1, row 1. A
            // pixel redrawn in the colour it already had isn't reported, so backgrounds should
            // differ from what is drawn.
            const uint8_t now = vga.planes[p][a];
            if (now != before[static_cast<size_t>(p * 65536 + a)]) out[{a % 80 * 4 + p, a / 80}] = now;
        }
    }
    return out;
}

// The page offset stays 0 and the row runs on past 199, so row 230 reads page 1, row 30.
int pixel(int x, int row) { return READPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(row), 0); }

// The glyphs of s as GPRINT should set them, drawn over `m`.
void add_glyphs(pixel_map& m, int x, int row, const char* s, int color, bool shade) {
    for (int k = 0; s[k] != '\0'; ++k) {
        // The cast keeps characters above 127 from giving a negative index into the font.
        const uint8_t* glyph = font8x8 + 8 * static_cast<uint8_t>(s[k]);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                // A glyph is eight bytes, top row first, with the high bit leftmost. Shading adds
                // the glyph row to the colour, so colour 40 runs from 40 at the top to 47 at the
                // bottom, wrapping after 255.
                if (glyph[r] & (0x80 >> c)) m[{x + 8 * k + c, row + r}] = shade ? (color + r) & 255 : color;
            }
        }
    }
}

// A text with its shadow one pixel right and down, the shadow never shaded.
pixel_map shadowed(int x, int row, const char* s, int color, int color2, int style) {
    pixel_map m;
    // The shadow goes in first, so that the text wins wherever the two overlap.
    add_glyphs(m, x + 1, row + 1, s, color2, false);
    add_glyphs(m, x, row, s, color, style != 0);
    return m;
}

void fill_page(int page, int color) {
    FILLRECTANGLEX(0, 0, 320, 200, page_offsets[page], static_cast<uint16_t>(color));
}

// Keys for the prompt: whenever the BIOS buffer is empty at a retrace, the
// next group of scan bytes is typed. Running out types Enter (and says so),
// so a prompt that wants more keys than a test gives can't hang.
std::vector<std::vector<uint8_t>> script;
size_t next_step = 0;
int retraces = 0;
bool ran_out = false;

// Called at each retrace wait. Keys still in the buffer hold the script back, and an empty group
// uses up one retrace without typing, which lets a test delay a key.
void type_next() {
    ++retraces;
    if (platform::bios_key_ready()) return;
    if (next_step < script.size()) {
        for (uint8_t b : script[next_step++]) platform::keyboard_interrupt(b);
    } else {
        ran_out = true;
        platform::keyboard_interrupt(0x1C);
    }
}

// A few set-1 press codes.
const std::vector<uint8_t> A{0x1E}, B{0x30}, C{0x2E}, D{0x20}, E{0x12}, F{0x21}, G{0x22}, H{0x23},
    I{0x17}, Enter{0x1C}, Esc{0x01}, Bksp{0x0E}, ShiftA{0x2A, 0x1E, 0xAA}, Space{0x39},
    UpArrow{0xE0, 0x48}, Keypad4{0x4B}, F1{0x3B}, Tab{0x0F}, CtrlA{0x1D, 0x1E, 0x9D};

// Shares one fixture among the three suites below. The script state is global, so SetUp clears it
// before each test, and TearDown unhooks type_next so that no later retrace types keys.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        SET320X200MODE();
        SETBIOS8X8FONT();
        platform::bios_reset_keyboard();
        script.clear();
        next_step = 0;
        retraces = 0;
        ran_out = false;
        set_retrace_wait(type_next);
    }
    void TearDown() override {
        set_retrace_wait(nullptr);
        platform::bios_reset_keyboard();
    }
};

using TextXY = TextTest;
using Box = TextTest;
using Prompt = TextTest;

}  // namespace

// Page 99 stands for both play pages, while 4, 5 and 98 must draw nothing. The x of 21 isn't a
// multiple of 4, so the text starts in plane 1 rather than on an address boundary.
TEST_F(TextXY, DrawsTextAndShadowOnTheChosenPages) {
    struct Case {
        uint8_t page_in;
        uint8_t style;
        std::vector<int> pages;  // where the text must appear
    };
    const Case cases[] = {
        {0, 0, {0}}, {3, 1, {3}}, {2, 2, {2}}, {99, 1, {0, 1}}, {5, 1, {}}, {4, 0, {}}, {98, 0, {}},
    };
    for (const Case& c : cases) {
        SET320X200MODE();
        const auto before = snapshot();
        text_xy(21, 57, "Round 1!", 40, 9, c.style, c.page_in);
        pixel_map want;
        // With no pages listed the map stays empty, and then a single changed pixel fails the
        // case.
        for (int p : c.pages) {
            for (const auto& [at, color] : shadowed(21, 57 + 200 * p, "Round 1!", 40, 9, c.style)) {
                want[at] = color;
            }
        }
        EXPECT_EQ(changes(before), want) << "page_in " << int{c.page_in} << " style " << int{c.style};
    }
}

TEST_F(TextXY, EraseRestoresTheTextAreaFromPageTwoOnBothPlayPages) {
    for (int row = 0; row < 200; ++row) {
        for (int x = 0; x < 320; ++x) {
            // Values run from 1 to 150, so each restored pixel differs from the 200 painted on the
            // other pages and counts as a change. Pixel (33, 50) is 881 % 150 + 1 = 132.
            WRITEPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(row), page_offsets[2],
                        static_cast<uint16_t>((x * 7 + row * 13) % 150 + 1));  // never 200
        }
    }
    fill_page(0, 200);
    fill_page(1, 200);
    fill_page(3, 200);
    const auto before = snapshot();

    erase_text(33, 50, "Practice mode!");  // 14 characters: 127 x 10 pixels
    pixel_map want;
    // Page 3 was painted too but isn't expected to change, so erasing there would fail. The text
    // and its shadow need only 14 * 8 + 1 = 113 by 9 pixels; the cleared area is a little larger.
    for (int p : {0, 1}) {
        for (int row = 50; row < 60; ++row) {
            for (int x = 33; x < 160; ++x) want[{x, 200 * p + row}] = pixel(x, 400 + row);
        }
    }
    EXPECT_EQ(changes(before), want);

    // What it is for: a text drawn on both play pages goes away completely.
    COPYSCREENTOSCREENX(0, 0, 320, 200, 0, 0, page_offsets[2], page_offsets[0], 320, 320);
    COPYSCREENTOSCREENX(0, 0, 320, 200, 0, 0, page_offsets[2], page_offsets[1], 320, 320);
    const auto clean = snapshot();
    text_xy(101, 91, "WWWWWWWWWWWWWW", 32, 31, 1, 99);
    // Proves that the text was drawn; otherwise the check after erasing would pass even if neither
    // call did anything.
    ASSERT_FALSE(planes_equal(clean));
    erase_text(101, 91, "WWWWWWWWWWWWWW");
    EXPECT_TRUE(planes_equal(clean));
}

// The spots pin down each frame. Style 1 is a ring 8 pixels deep whose colour grows with the
// distance from the edge: (23, 40) is 3 in, so 103, and (28, 38) is already fill. Style 2 leaves a
// shadow two pixels wide on the right and bottom, set in from the corners, style 3 a one-pixel
// outline, and style 4 draws nothing.
TEST_F(Box, EachFrameStyleFillsItsRectangle) {
    struct Case {
        uint8_t style;
        std::vector<std::pair<std::pair<int, int>, int>> spots;  // (x, y) on page 1 -> colour
    };
    // A 40 x 20 box at (20, 30), fill 50, frame 100, on a page of 9s.
    const Case cases[] = {
        {0, {{{20, 30}, 50}, {{59, 49}, 50}, {{40, 40}, 50}}},
        {1,
         {{{20, 30}, 100}, {{59, 49}, 100}, {{23, 40}, 103}, {{27, 37}, 107}, {{52, 42}, 107},
          {{28, 38}, 50}, {{51, 41}, 50}}},
        {2,
         {{{20, 30}, 50}, {{57, 47}, 50}, {{58, 48}, 100}, {{59, 49}, 100}, {{22, 49}, 100},
          {{21, 49}, 9}, {{59, 31}, 9}, {{59, 32}, 100}}},
        {3, {{{20, 30}, 100}, {{59, 49}, 100}, {{21, 31}, 50}, {{58, 48}, 50}, {{40, 30}, 100}}},
        {4, {{{20, 30}, 9}, {{40, 40}, 9}}},
    };
    for (const Case& c : cases) {
        SET320X200MODE();
        fill_page(1, 9);
        const auto before = snapshot();
        box b;
        b.x = 20;
        b.y = 30;
        b.width = 40;
        b.height = 20;
        b.page = 1;
        b.color = 50;
        b.frame_color = 100;
        b.frame_style = c.style;
        b.init();
        for (const auto& [at, color] : c.spots) {
            EXPECT_EQ(pixel(at.first, 200 + at.second), color)
                << "style " << int{c.style} << " at " << at.first << "," << at.second;
        }
        // The spots only sample the box, so this also makes sure that no pixel outside its 40 x 20
        // rectangle changed, on any page.
        for (const auto& [at, color] : changes(before)) {
            const bool inside = at.first >= 20 && at.first < 60 && at.second >= 230 && at.second < 250;
            EXPECT_TRUE(inside) << "style " << int{c.style} << " drew at " << at.first << "," << at.second;
        }
    }
}

// The caption sits 3 rows below the top of the box, and 8 more for frame style 1, whose ring is
// that deep: 60 + 8 + 3 = 71. Justify 1 puts it near the left edge, at 44 without a frame and at
// 50 inside that ring.
TEST_F(Box, CaptionPlacementFollowsFrameStyleAndJustify) {
    struct Case {
        uint8_t frame_style, justify, text_style;
        int tx, ty;  // where the caption's top-left lands; -1: nothing drawn
    };
    // Box at (40, 60), 101 wide: "ABC" centres at 40 + 50 - 8.
    const Case cases[] = {
        {0, 0, 1, 82, 63}, {3, 0, 0, 82, 63}, {1, 0, 1, 82, 71}, {1, 1, 1, 50, 71},
        {2, 0, 2, 80, 63}, {2, 7, 1, 42, 63}, {0, 1, 0, 44, 63}, {5, 0, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SET320X200MODE();
        const auto before = snapshot();
        text_box t;
        t.x = 40;
        t.y = 60;
        t.width = 101;
        t.height = 40;
        t.page = 2;
        t.frame_style = c.frame_style;
        t.justify = c.justify;
        t.text_style = c.text_style;
        // Only print_text is called, so the expected map holds the caption alone, and a frame or
        // fill pixel would fail the case. Colours 32 and 31 are the box's defaults, as the test
        // sets none.
        t.print_text("ABC");
        pixel_map want;
        if (c.tx >= 0) {
            if (c.text_style == 1 || c.text_style == 2) {
                want = shadowed(c.tx, 400 + c.ty, "ABC", 32, 31, c.text_style);
            } else {
                // Text style 0 has neither shadow nor shading here, unlike style 0 of text_xy,
                // which keeps its shadow.
                add_glyphs(want, c.tx, 400 + c.ty, "ABC", 32, false);
            }
        }
        EXPECT_EQ(changes(before), want) << "frame " << int{c.frame_style} << " justify "
                                         << int{c.justify} << " text style " << int{c.text_style};
    }
}

TEST_F(Box, MessageBoxCentresWaitsForOneKeyAndRestoresOnDelete) {
    fill_page(0, 77);
    const auto before = snapshot();
    script = {{}, {}, A};  // the key comes at the third retrace
    auto* t = new text_box;
    t->init("Hello");
    EXPECT_EQ(retraces, 3);
    // The key that closed the wait was taken out of the buffer, so it can't answer the next
    // prompt.
    EXPECT_FALSE(platform::bios_key_ready());
    // Five characters take 40 pixels and the box adds 12. Then x is (320 - 52) / 2 = 134, while y
    // comes from the height without the shadow row: (200 - 14) / 2 = 93.
    EXPECT_EQ(t->width, 52);
    EXPECT_EQ(t->height, 15);  // 14, and a row for the shadow
    EXPECT_EQ(t->x, 134);
    EXPECT_EQ(t->y, 93);
    EXPECT_EQ(pixel(134, 93), 1);
    EXPECT_EQ(pixel(185, 107), 7);  // drop shadow corner
    delete t;
    EXPECT_TRUE(planes_equal(before));
}

// The 21-character question takes 168 pixels and the box adds 44, which makes 212, so a centred x
// is (320 - 212) / 2 = 54. Frame style 1 adds 8 on each side: 228 wide, x = 46.
TEST_F(Prompt, SizesAndPlacesTheBox) {
    struct Case {
        uint8_t frame_style, text_style;
        int16_t x_in, y_in;
        int width, height, x, y;
    };
    const Case cases[] = {
        {2, 1, 0, 0, 212, 32, 54, 84},
        {1, 0, 0, 0, 228, 47, 46, 77},
        {3, 2, 0, 0, 212, 32, 54, 84},
        {0, 3, 0, 20, 212, 31, 0, 20},  // only x and y both 0 mean "centre"
    };
    for (const Case& c : cases) {
        SET320X200MODE();
        script = {Enter};
        // Each case has a new script, so the index must go back too; otherwise type_next would
        // find the script used up and type its own Enter.
        next_step = 0;
        prompt_box p;
        p.frame_style = c.frame_style;
        p.text_style = c.text_style;
        p.x = c.x_in;
        p.y = c.y_in;
        char* answer = p.init("You're in the top 10!", 8);
        EXPECT_EQ(p.width, c.width) << "frame " << int{c.frame_style};
        EXPECT_EQ(p.height, c.height) << "frame " << int{c.frame_style};
        EXPECT_EQ(p.x, c.x) << "frame " << int{c.frame_style};
        EXPECT_EQ(p.y, c.y) << "frame " << int{c.frame_style};
        EXPECT_EQ(p.max_len, 8);
        EXPECT_STREQ(answer, "");
        // The caller owns the answer and must free it with delete[], even when it is empty.
        delete[] answer;
    }
}

TEST_F(Prompt, FieldShowsTheTypedTextAndCursor) {
    script = {A, B, C, Bksp, Enter};
    prompt_box p;
    char* answer = p.init("You're in the top 10!", 8);
    EXPECT_STREQ(answer, "ab");
    delete[] answer;
    EXPECT_FALSE(ran_out);

    // Field (120, 99)-(201, 111) in colour 0, "ab" from (122, 102), the
    // cursor two characters on; the c and its cursor are gone.
    pixel_map want;
    // The field's background goes into the map first, so that the glyphs added next replace it
    // where they have pixels.
    for (int row = 99; row < 111; ++row) {
        for (int x = 120; x < 201; ++x) want[{x, row}] = 0;
    }
    add_glyphs(want, 122, 102, "ab", 32, true);
    add_glyphs(want, 138, 102, "_", 32, true);
    for (const auto& [at, color] : want) {
        // Stops at the first wrong pixel, as a misplaced field could otherwise report hundreds of
        // its 972 pixels.
        ASSERT_EQ(pixel(at.first, at.second), color) << at.first << "," << at.second;
    }
    // Just outside the field is the box.
    EXPECT_EQ(pixel(119, 105), 1);
    EXPECT_EQ(pixel(201, 105), 1);
    EXPECT_EQ(pixel(150, 98), 1);
    EXPECT_EQ(pixel(150, 111), 1);
}

// The beep counts show how a full field behaves. With room for 3, the D is refused with a beep,
// and Backspace beeps too but still deletes the c, so E makes "abe" with 2 beeps. A field of
// length 0 is full and empty at once, so A beeps once and Backspace twice, 3 in all. Enter adds
// none.
TEST_F(Prompt, KeysBuildTheAnswer) {
    struct Case {
        const char* name;
        uint8_t max_len;
        std::vector<std::vector<uint8_t>> keys;
        const char* answer;
        unsigned beeps;
    };
    const Case cases[] = {
        {"enter at once", 8, {Enter}, "", 0},
        {"letters, shift, space", 8, {A, ShiftA, Space, B, Enter}, "aA b", 0},
        {"backspace", 8, {A, B, C, Bksp, Bksp, D, Enter}, "ad", 0},
        {"backspace on empty field", 8, {Bksp, Bksp, A, Enter}, "a", 2},
        {"ninth key adds nothing", 8, {A, B, C, D, E, F, G, H, I, Enter}, "abcdefgh", 1},
        {"backspace on a full field still deletes", 3, {A, B, C, D, Bksp, E, Enter}, "abe", 2},
        {"esc empties", 8, {A, B, Esc, C, Enter}, "", 0},
        {"esc at once", 8, {Esc}, "", 0},
        {"keys without a character", 8, {A, UpArrow, Keypad4, F1, Tab, CtrlA, B, Enter}, "ab", 0},
        {"zero-length field", 0, {A, Bksp, Enter}, "", 3},
    };
    for (const Case& c : cases) {
        SET320X200MODE();
        platform::bios_reset_keyboard();
        script = c.keys;
        next_step = 0;
        ran_out = false;
        prompt_box p;
        // The tone counter runs on from case to case, so only the difference belongs to this one.
        const unsigned beeps_before = speaker_tones_started();
        char* answer = p.init("You're in the top 10!", c.max_len);
        EXPECT_STREQ(answer, c.answer) << c.name;
        EXPECT_EQ(speaker_tones_started() - beeps_before, c.beeps) << c.name;
        EXPECT_EQ(speaker_frequency(), 0u) << c.name;  // every beep ends
        EXPECT_FALSE(ran_out) << c.name;
        // Esc returns at once: the keys after it stay untyped.
        const bool stopped_by_esc = std::strcmp(c.name, "esc empties") == 0;
        // Each group must have been typed, so a prompt that returned early would fail; after Esc
        // only A, B and Esc itself count, hence 3.
        EXPECT_EQ(next_step, stopped_by_esc ? 3u : c.keys.size()) << c.name;
        delete[] answer;
    }
}

TEST_F(Prompt, DeletingTheBoxRestoresWhatWasUnder) {
    for (int p = 0; p < 4; ++p) {
        for (int row = 0; row < 200; ++row) {
            for (int x = 0; x < 320; ++x) {
                // Neighbouring pixels and the four pages all differ, so a restore that is shifted
                // or taken from the wrong page shows up. Pixel (5, 3) is 7 on page 1 and 4 on page
                // 2.
                WRITEPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(row), page_offsets[p],
                            static_cast<uint16_t>(x ^ row ^ p));
            }
        }
    }
    const auto before = snapshot();
    script = {A, B, Enter};
    auto* p = new prompt_box;
    p->frame_style = 1;  // the tallest box
    char* answer = p->init("You're in the top 10!", 8);
    // Makes sure the box changed the screen, or the restore check below would prove nothing.
    EXPECT_FALSE(planes_equal(before));
    // The box goes first and the answer is freed after it, as deleting the box doesn't free the
    // answer.
    delete p;
    EXPECT_TRUE(planes_equal(before));
    delete[] answer;
}
