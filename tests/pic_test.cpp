#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/pic.h"
#include "engine/vga.h"
#include "kit/archive.h"
#include "modex/modex.h"
#include "support/archive_writer.h"
#include "support/fatal.h"
#include "support/pcx_writer.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

void show(int16_t page, const std::string& file) {
    const auto data = bytes_of(file);  // exactly the element, so ASan sees any overread
    if (data.size() > 65535) ADD_FAILURE() << "a test picture must fit in an element";
    showpic(page, data.data(), static_cast<uint16_t>(data.size()));
}

// A file with a hand-made header and image data, then a colour table of
// one byte value and no marker (the decoder ignores it, so a marker would
// only be read as one more pixel): for the cases an encoder never writes.
std::string raw_pcx(uint16_t ymin, uint16_t ymax, uint16_t bytes_per_line,
                    const std::vector<uint8_t>& data, uint8_t table_byte = 0) {
    std::string out(128, '\0');
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    auto put = [&out](int at, uint16_t v) {
        out[static_cast<size_t>(at)] = static_cast<char>(v & 0xFF);
        out[static_cast<size_t>(at + 1)] = static_cast<char>(v >> 8);
    };
    put(6, ymin);
    put(10, ymax);
    put(66, bytes_per_line);
    out.append(data.begin(), data.end());
    out.append(768, static_cast<char>(table_byte));
    return out;
}

std::vector<uint8_t> snapshot() {
    std::vector<uint8_t> all(sizeof vga.planes);
    std::memcpy(all.data(), vga.planes, all.size());
    return all;
}

int changed_count(const std::vector<uint8_t>& before) {
    int n = 0;
    for (int p = 0; p < 4; ++p) {
        for (int a = 0; a < 65536; ++a) n += vga.planes[p][a] != before[static_cast<size_t>(p * 65536 + a)];
    }
    return n;
}

// Row counts on through the pages: page p row y is row 200 p + y.
int pixel(int x, int row) { return READPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(row), 0); }

void fill_all(int color) { std::memset(vga.planes, color, sizeof vga.planes); }

std::vector<uint8_t> ramp_table() {
    std::vector<uint8_t> rgb(768);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 5 + 1);
    return rgb;
}

// 320 x 200 of what rooms look like: blocks of colour (runs), one of them
// colour 0, with single pixels of every colour (0 included) scattered over.
std::vector<uint8_t> full_screen_pixels() {
    std::vector<uint8_t> px(320 * 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool dot = (x * 7 + y * 3) % 23 == 0;
            px[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(dot ? x + y : y / 8 * 10 + x / 40);
        }
    }
    return px;
}

class PicTest : public ::testing::Test {
protected:
    void SetUp() override {
        SET320X200MODE();
        set_retrace_wait(nullptr);
    }
    void TearDown() override {
        set_retrace_wait(nullptr);
        close_resource();
    }
};

using PcxDecode = PicTest;
using Pic = PicTest;

int retraces = 0;
bool dac_was_palette_at_retrace = false;
void watch_retrace() {
    ++retraces;
    dac_was_palette_at_retrace = std::memcmp(vga.dac, palette, 768) == 0;
}

}  // namespace

TEST_F(PcxDecode, RunsAndSinglePixels) {
    struct Case {
        const char* name;
        uint16_t ymin, ymax, bytes_per_line;
        std::vector<uint8_t> data;
        std::vector<int> row0, row1;  // first 8 pixels of rows 0 and 1; 77 is untouched
    };
    const Case cases[] = {
        {"run of one", 0, 0, 8, {193, 5, 1, 2, 3, 4, 5, 6, 7},
         {5, 1, 2, 3, 4, 5, 6, 7}, {77, 77, 77, 77, 77, 77, 77, 77}},
        {"run of none takes two bytes", 0, 0, 4, {192, 9, 3, 192, 255, 4, 0xC2, 6},
         {3, 4, 6, 6, 77, 77, 77, 77}, {77, 77, 77, 77, 77, 77, 77, 77}},
        {"colour 0 is transparent", 0, 0, 6, {0xC3, 0, 0, 4, 0xC1, 0},
         {77, 77, 77, 77, 4, 77, 77, 77}, {77, 77, 77, 77, 77, 77, 77, 77}},
        {"a run goes on past the row end", 0, 1, 4, {0xC6, 9, 2, 0xC3, 8},
         {9, 9, 9, 9, 9, 9, 77, 77}, {2, 8, 8, 8, 77, 77, 77, 77}},
        {"the header's origin is not used", 10, 11, 2, {1, 2, 3, 4},
         {1, 2, 77, 77, 77, 77, 77, 77}, {3, 4, 77, 77, 77, 77, 77, 77}},
        // Huge rows and row length: decoding ends with the data (the zero
        // table bytes that follow are consumed as transparent pixels).
        {"huge header", 0, 65534, 65535, {0xC2, 7},
         {7, 7, 77, 77, 77, 77, 77, 77}, {77, 77, 77, 77, 77, 77, 77, 77}},
        {"ymax below ymin wraps to a huge row count", 2, 0, 2, {1, 2, 3, 4},
         {1, 2, 77, 77, 77, 77, 77, 77}, {3, 4, 77, 77, 77, 77, 77, 77}},
        {"row length 0 draws nothing", 0, 199, 0, {1, 2, 3, 4},
         {77, 77, 77, 77, 77, 77, 77, 77}, {77, 77, 77, 77, 77, 77, 77, 77}},
    };
    for (const Case& c : cases) {
        fill_all(77);
        const auto before = snapshot();
        show(0, raw_pcx(c.ymin, c.ymax, c.bytes_per_line, c.data));
        std::vector<int> row0, row1;
        int expected_changes = 0;
        for (int x = 0; x < 8; ++x) {
            row0.push_back(pixel(x, 0));
            row1.push_back(pixel(x, 1));
            expected_changes += (c.row0[static_cast<size_t>(x)] != 77) + (c.row1[static_cast<size_t>(x)] != 77);
        }
        EXPECT_EQ(row0, c.row0) << c.name;
        EXPECT_EQ(row1, c.row1) << c.name;
        EXPECT_EQ(changed_count(before), expected_changes) << c.name << ": drew elsewhere";
    }
}

TEST_F(PcxDecode, FullScreenPictureFillsExactlyItsPage) {
    const auto px = full_screen_pixels();
    fill_all(0x55);
    const auto before = snapshot();
    show(1, encode_pcx(320, 200, px, ramp_table()));
    for (int p = 0; p < 4; ++p) {
        for (int a = 0; a < 65536; ++a) {
            const uint8_t now = vga.planes[p][a];
            if (a < 16000 || a >= 32000) {
                ASSERT_EQ(now, before[static_cast<size_t>(p * 65536 + a)]) << "plane " << p << " address " << a;
                continue;
            }
            const int y = (a - 16000) / 80, x = (a - 16000) % 80 * 4 + p;
            const uint8_t want = px[static_cast<size_t>(y * 320 + x)];
            ASSERT_EQ(now, want != 0 ? want : 0x55) << x << "," << y;
        }
    }
}

TEST_F(PcxDecode, OddWidthAndTheLastPage) {
    // 17 wide: rows are 18 bytes with a transparent pad; page 3 ends at 63999.
    std::vector<uint8_t> px(17 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i + 1);
    fill_all(0xEE);
    const auto before = snapshot();
    show(3, encode_pcx(17, 3, px, ramp_table()));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 17; ++x) EXPECT_EQ(pixel(x, 600 + y), y * 17 + x + 1) << x << "," << y;
        EXPECT_EQ(pixel(17, 600 + y), 0xEE);
    }
    EXPECT_EQ(changed_count(before), 17 * 3);
}

TEST_F(PcxDecode, TakesTheColourTableIntoPaletteOnly) {
    std::vector<uint8_t> rgb = ramp_table();
    rgb[0] = 255;
    rgb[1] = 4;
    rgb[2] = 3;
    rgb[767] = 0;
    std::memset(vga.dac, 9, sizeof vga.dac);
    show(0, encode_pcx(2, 1, {1, 2}, rgb));
    EXPECT_EQ(palette[0], 63);
    EXPECT_EQ(palette[1], 1);
    EXPECT_EQ(palette[2], 0);
    for (int i = 3; i < 768; ++i) ASSERT_EQ(palette[i], rgb[static_cast<size_t>(i)] >> 2) << i;
    for (uint8_t v : vga.dac) ASSERT_EQ(v, 9);
}

TEST_F(PcxDecode, DataEndingEarlyStopsThere) {
    // No image data at all: the table itself is decoded as pixels, 767 of
    // colour 5, and the run byte at the very end has no colour to repeat.
    std::string file = raw_pcx(0, 199, 320, {}, 5);
    file.back() = static_cast<char>(0xC8);
    fill_all(77);
    const auto before = snapshot();
    show(0, file);
    EXPECT_EQ(pixel(0, 0), 5);
    EXPECT_EQ(pixel(319, 1), 5);
    EXPECT_EQ(pixel(126, 2), 5);
    EXPECT_EQ(pixel(127, 2), 77);
    EXPECT_EQ(changed_count(before), 767);
}

TEST_F(PcxDecode, TooShortElementDrawsNothingAndKeepsPalette) {
    const std::string file = encode_pcx(4, 1, {1, 2, 3, 4}, ramp_table());
    for (size_t cut : {size_t{0}, size_t{1}, size_t{895}}) {
        std::string shorter = file.substr(0, std::min(cut, file.size()));
        for (int i = 0; i < 768; ++i) palette[i] = 42;
        fill_all(77);
        const auto before = snapshot();
        show(0, shorter);
        EXPECT_EQ(changed_count(before), 0) << cut;
        for (uint8_t v : palette) ASSERT_EQ(v, 42) << cut;
    }
    // 896 bytes is just enough: a header and a table (the table is the data).
    std::string smallest(896, '\0');
    smallest[66] = 1;  // ymin = ymax = 0: one row of one byte
    smallest[128] = 9;
    show(2, smallest);
    EXPECT_EQ(pixel(0, 400), 9);
    EXPECT_EQ(palette[0], 9 >> 2);
    EXPECT_EQ(palette[767], 0);
}

TEST_F(Pic, LoadsFromTheArchiveAndDrawsOnItsPage) {
    const std::string dir = make_temp_dir();
    const auto px = full_screen_pixels();
    const auto rgb = ramp_table();
    const std::string file = encode_pcx(320, 200, px, rgb);
    write_archive(dir + "/data.mbx", {{"1-1.PCX", file}, {"EMPTY.PCX", ""}});
    ASSERT_EQ(STARTRESOURCE((dir + "/data.mbx").c_str()), 2);

    int opaque = 0;
    for (uint8_t v : px) opaque += v != 0;
    for (uint8_t set_pal : {uint8_t{0}, uint8_t{1}}) {
        SET320X200MODE();
        std::memset(palette, 0, sizeof palette);
        retraces = 0;
        set_retrace_wait(watch_retrace);
        const auto before = snapshot();
        auto* p = new pic("1-1.pcx");
        EXPECT_EQ(p->size, file.size());
        EXPECT_EQ(p->page, 0);
        p->page = 2;
        p->init(set_pal);
        EXPECT_EQ(p->pcx_file, nullptr);
        delete p;

        for (int y = 0; y < 200; y += 7) {
            for (int x = 0; x < 320; x += 3) {
                ASSERT_EQ(pixel(x, 400 + y), px[static_cast<size_t>(y * 320 + x)]) << x << "," << y;
            }
        }
        EXPECT_EQ(changed_count(before), opaque) << "only page 2, where the picture is not 0";
        EXPECT_EQ(palette[3], rgb[3] >> 2);
        if (set_pal != 0) {
            // One frame passes with the old colours, then the picture's.
            EXPECT_EQ(retraces, 1);
            EXPECT_FALSE(dac_was_palette_at_retrace);
            EXPECT_EQ(std::memcmp(vga.dac, palette, 768), 0);
        } else {
            EXPECT_EQ(retraces, 0);
            EXPECT_EQ(std::memcmp(vga.dac, vga_default_palette, 768), 0);
        }
    }

    // An empty element loads and draws nothing; a pic never shown frees its data.
    const auto before = snapshot();
    pic empty("EMPTY.PCX");
    EXPECT_EQ(empty.size, 0);
    empty.init(0);
    pic unused("1-1.PCX");
    EXPECT_EQ(changed_count(before), 0);

    close_resource();
    std::filesystem::remove_all(dir);
}

TEST_F(Pic, MissingElementIsFatal) {
    const std::string dir = make_temp_dir();
    write_archive(dir + "/data.mbx", {{"1-1.PCX", "x"}});
    ASSERT_EQ(STARTRESOURCE((dir + "/data.mbx").c_str()), 1);
    catch_fatal_stops fatal;
    EXPECT_FATAL(pic("1-2.PCX"), "Can't open pic file!");
    close_resource();
    std::filesystem::remove_all(dir);
}
