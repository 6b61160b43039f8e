// The planar video memory routines, checked pixel by pixel against the
// plain definition of a bitmap: pixel (x, y) of base B, width W is plane
// x & 3 at address B + y * W / 4 + (x >> 2), in 16 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "modex/modex.h"

namespace {

// The cast is what wraps addresses at 64K. With width 320 a row is 80 addresses, so (5, 3) at base
// 0 is 3 * 80 + 1 = 241. For x = -1 the shift gives -1, not 0, so the pixel lies one address back,
// at 65535.
uint16_t address_of(int x, int y, int base, int width = 320) {
    return static_cast<uint16_t>(base + y * (width / 4) + (x >> 2));
}

// Returns a reference, so tests both read and plant pixels with it without going through the
// routines they check. x & 3 also holds for negative x: -1 is in plane 3.
uint8_t& pixel(int x, int y, int base, int width = 320) {
    return vga.planes[x & 3][address_of(x, y, base, width)];
}

// A value for every byte of video memory, so that a byte copied from the
// wrong place shows.
uint8_t noise(int plane, int address) {
    // The | 1 keeps every value non-zero, so a byte wrongly cleared shows too. The address >> 8
    // term is needed because address * 7 alone repeats every 256 addresses in 8 bits, and a copy
    // from exactly that far off would go unseen.
    return static_cast<uint8_t>((address * 7 + plane * 61 + (address >> 8)) | 1);
}

void fill_with_noise() {
    for (int p = 0; p < 4; ++p) {
        for (int a = 0; a < 65536; ++a) vga.planes[p][a] = noise(p, a);
    }
}

int count_retraces = 0;
uint16_t start_seen_in_retrace = 0;
// Installed as the retrace hook. It records the start address at the moment of the wait, which
// lets a test tell whether the address was set before or after it.
void counting_retrace() {
    ++count_retraces;
    start_seen_in_retrace = vga.start_address;
}

class ModexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts from zeroed planes, palette and start address; several tests compare
        // against zero without clearing anything themselves.
        std::memset(&vga, 0, sizeof vga);
        set_retrace_wait(nullptr);
        count_retraces = 0;
    }
    // The hook is global, so it is taken out again and can't reach a later test.
    void TearDown() override { set_retrace_wait(nullptr); }

    // Copy of the whole video memory, to compare after a call.
    std::vector<uint8_t> snapshot() const {
        // The four planes lie one after the other, 65536 bytes each, so plane p, address a is at
        // index p * 65536 + a. The expected images in the tests are indexed the same way.
        const auto* bytes = &vga.planes[0][0];
        return {bytes, bytes + sizeof vga.planes};
    }
};

using ModexFill = ModexTest;
using ModexPixel = ModexTest;
using ModexSystemCopy = ModexTest;
using ModexScreenCopy = ModexTest;
using ModexMaskedSprite = ModexTest;
using ModexText = ModexTest;
using ModexDisplay = ModexTest;

// ---------------------------------------------------------------- fill

struct FillCase {
    const char* what;
    // x1 and y1 are exclusive: 5 to 6 is one column, and equal ends make an empty rectangle.
    int16_t x0, y0, x1, y1;
    uint16_t base;
};

TEST_F(ModexFill, SetsExactlyTheRectangleAndNothingElse) {
    // The wrapping cases by number: row 195 at base 48000 starts at 63600 and row 229 ends at
    // 66399, which is address 863. Corner (-6, -2) is -160 - 2, address 65374 in plane 2. A
    // thousand rows need 80000 addresses, more than the 65536 there are, so all get written.
    const FillCase cases[] = {
        {"one pixel: plane 1 only", 5, 0, 6, 1, 0},
        {"inside one address", 1, 3, 3, 5, 0},
        {"left edge, middle, right edge", 3, 10, 18, 12, 16000},
        {"ends on an address boundary", 4, 0, 12, 2, 0},
        {"whole page", 0, 0, 320, 200, 32000},
        {"400 rows from page 1: pages 1 and 2", 0, 0, 320, 400, 16000},
        {"narrow and tall", 101, 0, 102, 600, 0},
        {"past 65535 wraps to address 0", 0, 195, 320, 230, 48000},
        {"negative coordinates wrap backwards", -6, -2, 5, 1, 0},
        {"more rows than memory: every byte", 0, 0, 320, 1000, 0},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&vga.planes, 0, sizeof vga.planes);
        FILLRECTANGLEX(c.x0, c.y0, c.x1, c.y1, c.base, 0x1234);  // only the low byte counts

        // The expected image is built pixel by pixel from the definition and compared over all
        // four planes, so a stray write anywhere fails, not only one near the rectangle.
        std::vector<uint8_t> expected(sizeof vga.planes, 0);
        for (int y = c.y0; y < c.y1; ++y) {
            for (int x = c.x0; x < c.x1; ++x) {
                expected[(x & 3) * 65536 + address_of(x, y, c.base)] = 0x34;
            }
        }
        ASSERT_EQ(snapshot(), expected);
    }
}

TEST_F(ModexFill, EmptyOrInvertedRectanglesDrawNothing) {
    const FillCase cases[] = {
        {"zero width", 10, 10, 10, 20, 0},
        {"zero height", 10, 10, 20, 10, 0},
        {"end_x before start_x", 20, 10, 10, 20, 0},
        {"end_y before start_y", 10, 20, 20, 10, 0},
        {"both inverted", 300, 190, 0, 0, 0},
    };
    // Nothing is cleared between cases, because each must leave memory at the zeros from SetUp. A
    // case that does draw will therefore make the later ones fail as well.
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        FILLRECTANGLEX(c.x0, c.y0, c.x1, c.y1, c.base, 7);
        EXPECT_EQ(snapshot(), std::vector<uint8_t>(sizeof vga.planes, 0));
    }
}

// ---------------------------------------------------------------- pixels

TEST_F(ModexPixel, WriteThenReadTouchesOnlyItsPlane) {
    // (319, 199) at base 16000 is the last address of that page, 31999. (-1, 0) wraps to 65535,
    // and (2, 100) at base 65500 wraps to 7964.
    struct {
        int16_t x, y;
        uint16_t base;
    } const cases[] = {{5, 3, 0}, {319, 199, 16000}, {0, 0, 48000}, {-1, 0, 0}, {2, 100, 65500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ") base " << c.base);
        fill_with_noise();
        const auto before = snapshot();
        WRITEPIXELX(c.x, c.y, c.base, 0x1A5);  // low byte only

        // The read comes before the comparison, so the snapshot also proves that reading changes
        // nothing.
        EXPECT_EQ(READPIXELX(c.x, c.y, c.base), 0xA5);
        auto expected = before;
        expected[(c.x & 3) * 65536 + address_of(c.x, c.y, c.base)] = 0xA5;
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST_F(ModexPixel, NegativeXWrapsToTheTopOfThePlane) {
    WRITEPIXELX(-1, 0, 0, 9);
    EXPECT_EQ(vga.planes[3][65535], 9);
    // Row -1 at base 79 is 79 - 80 = -1, again address 65535, and x = 3 picks plane 3.
    EXPECT_EQ(READPIXELX(3, -1, 79), 9);  // the same byte, reached by a row above address 0
}

// ---------------------------------------------------------------- system copies

TEST_F(ModexSystemCopy, OpaqueCopyWritesZerosAndLeavesOtherPlanesAlone) {
    // A 5x2 cel laid out as a download does: shifted right by a, rows of
    // 4 * ImageWidth pixels.
    const uint8_t cel[10] = {7, 0, 7, 7, 7, 1, 2, 0, 4, 5};
    for (int16_t a = 0; a < 4; ++a) {
        SCOPED_TRACE(::testing::Message() << "alignment " << a);
        fill_with_noise();
        const auto before = snapshot();
        // Addresses a row, rounded up to hold the shift and the cel: (5 + 3 + 3) / 4 = 2 for
        // alignment 3, whose pixels 3 to 7 just fit in the 8. The copy takes the row width in
        // pixels, hence the factor 4.
        const int16_t image_width = static_cast<int16_t>((5 + a + 3) / 4);
        COPYSYSTEMTOSCREENX(0, 0, 5, 2, a, 0, cel, 48000, 5, static_cast<int16_t>(4 * image_width));

        // Starting from the noise, the pixels left of the shift and right of the cel must keep
        // their old values, while the zeros in the cel must overwrite theirs.
        auto expected = before;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 5; ++x) {
                const int px = a + x;
                expected[(px & 3) * 65536 + address_of(px, y, 48000, 4 * image_width)] = cel[y * 5 + x];
            }
        }
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST_F(ModexSystemCopy, OpaqueCopyReadsSourceRowsSrcWidthApart) {
    // 6-wide image; copy its 3x2 middle from (2, 1) to (10, 20).
    std::vector<uint8_t> image(6 * 4);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(100 + i);
    // The end corner is exclusive, so this takes columns 2 to 4 of rows 1 and 2. The first pixel
    // is image[1 * 6 + 2], value 108.
    COPYSYSTEMTOSCREENX(2, 1, 5, 3, 10, 20, image.data(), 0, 6, 320);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(10 + x, 20 + y, 0), image[(1 + y) * 6 + 2 + x]);
    }
    // The columns just left and right of the copy stay at zero.
    EXPECT_EQ(pixel(9, 20, 0), 0);
    EXPECT_EQ(pixel(13, 20, 0), 0);
}

TEST_F(ModexSystemCopy, MaskedCopyKeepsPixelsUnderZeros) {
    const uint8_t sprite[3 * 3] = {0, 1, 0,  //
                                   2, 0, 3,  //
                                   0, 4, 0};
    // The background must be non-zero, or a zero that was drawn would look the same as one that
    // was skipped.
    FILLRECTANGLEX(0, 0, 320, 200, 16000, 9);
    COPYSYSTEMTOSCREENMASKEDX(0, 0, 3, 3, 41, 7, sprite, 16000, 320, 320);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t s = sprite[y * 3 + x];
            EXPECT_EQ(pixel(41 + x, 7 + y, 16000), s != 0 ? s : 9) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(40, 7, 16000), 9);
    EXPECT_EQ(pixel(44, 7, 16000), 9);
}

TEST_F(ModexSystemCopy, MaskedCopyReadsTheSourceAsOnePackedRun) {
    // Exactly w * h bytes on the heap: a read 320 bytes on would leave the
    // buffer (and the sanitizers would say so).
    const int w = 4, h = 3;
    std::vector<uint8_t> packed(w * h);
    for (int i = 0; i < w * h; ++i) packed[i] = static_cast<uint8_t>(i + 1);
    // The source width of 320 doesn't space the rows out: with a start at (0, 0) the twelve bytes
    // are read straight on.
    COPYSYSTEMTOSCREENMASKEDX(0, 0, w, h, 2, 5, packed.data(), 0, 320, 320);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) EXPECT_EQ(pixel(2 + x, 5 + y, 0), packed[y * w + x]);
    }

    // A source start places the run (rows src_width apart), then it is packed.
    std::vector<uint8_t> source(10 * 2 + 3 + w * h, 0);
    std::memcpy(source.data() + 10 * 2 + 3, packed.data(), packed.size());
    COPYSYSTEMTOSCREENMASKEDX(3, 2, 3 + w, 2 + h, 100, 50, source.data(), 0, 10, 320);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) EXPECT_EQ(pixel(100 + x, 50 + y, 0), packed[y * w + x]);
    }
}

TEST_F(ModexSystemCopy, DestinationWrapsPast65535) {
    const uint8_t sprite[4 * 2] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Both routines must wrap alike. They differ in the source width passed: the opaque copy steps
    // its rows by it, so it gets the true 4.
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "opaque");
        std::memset(&vga.planes, 0, sizeof vga.planes);
        // Base 65535: the row starts at the very last address.
        if (masked) {
            COPYSYSTEMTOSCREENMASKEDX(0, 0, 4, 2, 2, 0, sprite, 65535, 320, 320);
        } else {
            COPYSYSTEMTOSCREENX(0, 0, 4, 2, 2, 0, sprite, 65535, 4, 320);
        }
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(2 + x, y, 65535), sprite[y * 4 + x]);
        }
        // Pinned by raw address, apart from the helper: x = 2 is plane 2 of address 65535, and x =
        // 4 is plane 0 of the next address, which is 0.
        EXPECT_EQ(vga.planes[2][65535], 1);
        EXPECT_EQ(vga.planes[0][0], 3);
    }
}

// ---------------------------------------------------------------- screen copies

struct ScreenCopyCase {
    const char* what;
    // One rectangle serves both sides: the test passes its start corner as the destination too, so
    // only the base differs.
    int16_t x0, y0, x1, y1;
    uint16_t from, to;
};

TEST_F(ModexScreenCopy, CopiesTheRectangleBetweenPages) {
    // Source and destination never share an address here, and the expected image relies on that.
    // In the last case the destination wraps from row 20 on to addresses 66 to 73 and every 80
    // after, while the source rows lie at 2 to 9 and every 80 after.
    const ScreenCopyCase cases[] = {
        {"one address, planes 1 and 2", 1, 4, 3, 5, 32000, 0},
        {"ragged both ends", 3, 10, 18, 30, 32000, 16000},
        {"one pixel wide", 7, 0, 8, 200, 32000, 0},
        {"whole page", 0, 0, 320, 200, 32000, 16000},
        {"source past 65535", 0, 190, 320, 200, 48000 + 4000, 0},
        {"destination past 65535", 8, 0, 40, 40, 0, 64000},
    };
    for (const ScreenCopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        fill_with_noise();
        const auto before = snapshot();
        COPYSCREENTOSCREENX(c.x0, c.y0, c.x1, c.y1, c.x0, c.y0, c.from, c.to, 320, 320);

        auto expected = before;
        for (int y = c.y0; y < c.y1; ++y) {
            for (int x = c.x0; x < c.x1; ++x) {
                const int p = x & 3;
                // Read from the picture taken before the call, and plane p goes to plane p: this
                // copy moves whole addresses.
                expected[p * 65536 + address_of(x, y, c.to)] = before[p * 65536 + address_of(x, y, c.from)];
            }
        }
        ASSERT_EQ(snapshot(), expected);
    }
}

TEST_F(ModexScreenCopy, KeepsPlanesWhenDestinationIsMisaligned) {
    // Copying columns 0..3 to x = 1 still lands them in their own planes at
    // address 0 of the destination row: nothing shifts.
    for (int x = 0; x < 4; ++x) pixel(x, 0, 32000) = static_cast<uint8_t>(10 + x);
    COPYSCREENTOSCREENX(0, 0, 4, 1, 1, 0, 32000, 0, 320, 320);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(x, 0, 0), 10 + x);
    // A copy that did shift by one pixel would have put column 3, value 13, here.
    EXPECT_EQ(pixel(4, 0, 0), 0);
}

TEST_F(ModexScreenCopy, UsesEachSideItsOwnRowWidth) {
    // An 8-pixel-wide bitmap (2 addresses a row) copied onto the screen.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x) pixel(x, y, 50000, 8) = static_cast<uint8_t>(y * 8 + x + 1);
    }
    // Source row 1 is 2 addresses on, at 50002, but lands 80 addresses on, at row 3 of the screen.
    // Using either width for both sides would scatter the rows.
    COPYSCREENTOSCREENX(0, 0, 8, 3, 16, 2, 50000, 0, 8, 320);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(16 + x, 2 + y, 0), y * 8 + x + 1);
    }
}

TEST_F(ModexScreenCopy, EmptyOrInvertedRectanglesCopyNothing) {
    fill_with_noise();
    const auto before = snapshot();
    COPYSCREENTOSCREENX(10, 0, 10, 5, 10, 0, 32000, 0, 320, 320);
    COPYSCREENTOSCREENX(0, 5, 10, 5, 0, 5, 32000, 0, 320, 320);
    COPYSCREENTOSCREENX(20, 9, 10, 3, 20, 9, 32000, 0, 320, 320);
    EXPECT_EQ(snapshot(), before);
}

// ---------------------------------------------------------------- downloaded sprites

// A cel downloaded by hand as the loop download lays it out: alignment a
// is the cel shifted right by a pixels, rows ImageWidth addresses apart,
// with one plane-mask byte per address.
struct Downloaded {
    // One entry for each alignment, pointing at its masks below, while image points at these
    // entries. The object holds pointers into itself, so a copy of it would still point at the
    // first one.
    AlignedMaskedImage aligned[4];
    std::vector<uint8_t> masks[4];
    FastMaskedImage image;

    // Writes the four shifted copies into video memory one after the other from address `at`.
    // Build it after any clearing of the planes, and before a snapshot meant to include it.
    Downloaded(const uint8_t* cel, int w, int h, uint16_t at) {
        for (int a = 0; a < 4; ++a) {
            const int image_width = (w + a + 3) / 4;
            masks[a].assign(static_cast<size_t>(image_width * h), 0);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int px = a + x;
                    pixel(px, y, at, 4 * image_width) = cel[y * w + x];
                    // Bit p of a mask byte stands for plane p, and is set only where the cel's
                    // pixel is non-zero. Zero pixels are stored but stay unmarked.
                    if (cel[y * w + x] != 0) masks[a][y * image_width + (px >> 2)] |= uint8_t(1u << (px & 3));
                }
            }
            aligned[a] = {static_cast<int16_t>(image_width), at, masks[a].data()};
            image.Alignments[a] = &aligned[a];
            // The next copy starts right behind this one, wrapping at 64K. A 6x3 cel takes 6
            // addresses for alignments 0 to 2 and 9 for alignment 3, whose rows need a third
            // address.
            at = static_cast<uint16_t>(at + image_width * h);
        }
        image.wide = static_cast<int16_t>(w);
        image.high = static_cast<int16_t>(h);
    }
};

TEST_F(ModexMaskedSprite, HandBuiltDownloadHasTheKnownMasks) {
    const uint8_t row[5] = {7, 0, 7, 7, 7};
    const Downloaded d(row, 5, 1, 48000);
    // Worked out by hand: unshifted, pixels 0, 2 and 3 give 1 + 4 + 8 = 13 and pixel 4 gives 1.
    // Shifted by one, pixels 1 and 3 give 2 + 8 = 10, and 4 and 5 give 1 + 2 = 3.
    const uint8_t want[4][2] = {{13, 1}, {10, 3}, {4, 7}, {8, 14}};
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(d.masks[a][0], want[a][0]) << "alignment " << a;
        EXPECT_EQ(d.masks[a][1], want[a][1]) << "alignment " << a;
    }
}

TEST_F(ModexMaskedSprite, DrawsTheCopyForTheDestinationAlignment) {
    const int w = 6, h = 3;
    const uint8_t cel[w * h] = {1, 2, 0, 0, 5, 6,  //
                                0, 8, 9, 10, 0, 0,  //
                                13, 0, 15, 0, 17, 18};
    // The alignment used is x & 3. With the download at 65527, copy 0 fills 65527 to 65532 and
    // copy 1 runs from 65533 across the end to address 2; x = 57 picks that copy. On page 65533, x
    // = 10 starts at address 65535 and goes on at 0.
    struct {
        const char* what;
        uint16_t download_at;
        int16_t x, y;
        uint16_t page;
    } const cases[] = {
        {"x = 4k", 48000, 100, 20, 0},
        {"x = 4k + 1", 48000, 101, 20, 0},
        {"x = 4k + 2", 48000, 102, 20, 16000},
        {"x = 4k + 3", 48000, 103, 20, 16000},
        {"copies wrap past 65535", 65527, 57, 3, 0},
        {"destination wraps past 65535", 48000, 10, 0, 65533},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&vga.planes, 0xEE, sizeof vga.planes);  // around the cel copies too
        const Downloaded sprite(cel, w, h, c.download_at);
        // A border of one row above and below and four pixels on either side is painted as well,
        // so that drawing outside the cel shows up.
        for (int y = -1; y <= h; ++y) {
            for (int x = -4; x < w + 4; ++x) pixel(c.x + x, c.y + y, c.page) = 3;
        }

        COPYSCREENTOSCREENMASKEDX(0, 0, w, h, c.x, c.y, &sprite.image, c.page, 320);

        for (int y = -1; y <= h; ++y) {
            for (int x = -4; x < w + 4; ++x) {
                const bool inside = y >= 0 && y < h && x >= 0 && x < w;
                // Outside the cel counts as zero, so the same check covers both holes and border:
                // the background 3 must still be there.
                const uint8_t s = inside ? cel[y * w + x] : 0;
                EXPECT_EQ(pixel(c.x + x, c.y + y, c.page), s != 0 ? s : 3) << x << "," << y;
            }
        }
    }
}

TEST_F(ModexMaskedSprite, SourceRectangleStartsInsideTheCopy) {
    // Columns 4..7 of rows 1..2 of an 8x3 cel.
    const uint8_t cel[8 * 3] = {1, 1, 1, 1, 1, 1, 1, 1,  //
                                2, 2, 2, 2, 4, 0, 4, 4,  //
                                3, 3, 3, 3, 5, 5, 0, 5};
    const Downloaded sprite(cel, 8, 3, 48000);
    FILLRECTANGLEX(0, 0, 320, 200, 0, 9);
    // x = 20 uses the unshifted copy, two addresses a row, so the first mask byte needed is at 1 *
    // 2 + 1 = 3. The values 1, 2 and 3 elsewhere in the cel betray a wrong start.
    COPYSCREENTOSCREENMASKEDX(4, 1, 8, 3, 20, 40, &sprite.image, 0, 320);
    const uint8_t want[2][4] = {{4, 9, 4, 4}, {5, 5, 9, 5}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(20 + x, 40 + y, 0), want[y][x]) << x << "," << y;
    }
    EXPECT_EQ(pixel(20, 39, 0), 9);
    EXPECT_EQ(pixel(24, 40, 0), 9);
}

TEST_F(ModexMaskedSprite, EmptyRectanglesDrawNothing) {
    const uint8_t cel[4] = {1, 2, 3, 4};
    const Downloaded sprite(cel, 4, 1, 48000);
    // Taken after the download, which itself writes to video memory.
    const auto before = snapshot();
    COPYSCREENTOSCREENMASKEDX(0, 0, 0, 1, 8, 8, &sprite.image, 0, 320);
    COPYSCREENTOSCREENMASKEDX(0, 0, 4, 0, 8, 8, &sprite.image, 0, 320);
    COPYSCREENTOSCREENMASKEDX(4, 0, 0, 1, 8, 8, &sprite.image, 0, 320);
    EXPECT_EQ(snapshot(), before);
}

// ---------------------------------------------------------------- text

// Prints `text` at (x, y) and checks every pixel of every glyph cell: set
// bits in the row's colour, clear bits untouched. Returns set pixels seen.
int check_printed(const std::string& text, int x, int y, int color, bool shade, uint8_t background) {
    // Counts the set bits so that the caller can demand some. With an empty font every pixel would
    // match the background and the checks would prove nothing.
    int seen = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        const auto code = static_cast<uint8_t>(text[k]);
        for (int r = 0; r < 8; ++r) {
            // Shading adds the row number and wraps in 8 bits: colour 250 gives 250 to 255 for
            // rows 0 to 5, then 0 and 1.
            const uint8_t row_color = static_cast<uint8_t>(shade ? color + r : color);
            for (int c = 0; c < 8; ++c) {
                // Eight bytes a glyph, one a row, with the leftmost pixel in the top bit.
                const bool set = (font8x8[code * 8 + r] >> (7 - c)) & 1;
                seen += set;
                EXPECT_EQ(pixel(x + 8 * static_cast<int>(k) + c, y + r, 0), set ? row_color : background)
                    << "char " << k << " row " << r << " column " << c;
            }
        }
    }
    return seen;
}

TEST_F(ModexText, PrintsGlyphsInOneColourOrShaded) {
    // Must come first: the loop below picks its characters by looking at the glyph rows.
    SETBIOS8X8FONT();
    // Characters whose lower rows have pixels, so the shade's wrap from
    // 255 to 0 and 1 (colour 250 + 6, + 7) is really drawn.
    std::string low_rows;
    for (int code = 33; code < 127 && low_rows.size() < 16; ++code) {
        if (font8x8[code * 8 + 6] != 0 || font8x8[code * 8 + 7] != 0) low_rows += static_cast<char>(code);
    }
    ASSERT_FALSE(low_rows.empty()) << "the font has no glyph reaching its two bottom rows";
    // At most 25 characters, 200 pixels, so the line stays within the 320 of the screen. The last
    // two codes lie outside the range searched above.
    const std::string text = "Moss ~{" + low_rows + "\x7f\x01";

    FILLRECTANGLEX(0, 0, 320, 200, 0, 77);
    GPRINT(4, 10, 0, 250, text.c_str(), 1);
    EXPECT_GT(check_printed(text, 4, 10, 250, true, 77), 0);

    // x = 1 puts each glyph across address boundaries, where the first line at x = 4 was aligned.
    // Row 30 is clear of that line, which ends at row 17.
    GPRINT(1, 30, 0, 0x0120, text.c_str(), 0);  // low byte of the colour only
    EXPECT_GT(check_printed(text, 1, 30, 0x20, false, 77), 0);
}

TEST_F(ModexText, EmptyStringDrawsNothing) {
    SETBIOS8X8FONT();
    GPRINT(10, 10, 0, 5, "", 0);
    EXPECT_EQ(snapshot(), std::vector<uint8_t>(sizeof vga.planes, 0));
}

// ---------------------------------------------------------------- display

TEST_F(ModexDisplay, ShowPageSetsTheStartThenWaitsOneRetrace) {
    set_retrace_wait(counting_retrace);
    SHOWPAGE(16000);
    EXPECT_EQ(count_retraces, 1);
    EXPECT_EQ(start_seen_in_retrace, 16000);  // already set when the frame turns
    SHOWPAGE(16080);
    EXPECT_EQ(count_retraces, 2);
    EXPECT_EQ(vga.start_address, 16080);
}

TEST_F(ModexDisplay, WithoutAHookTheRetraceDoesNothing) {
    set_retrace_wait(counting_retrace);
    // Installing a hook first shows that nullptr really removes it. The start address must still
    // be set without one.
    set_retrace_wait(nullptr);
    SHOWPAGE(32000);
    WAITVBLANK();
    EXPECT_EQ(count_retraces, 0);
    EXPECT_EQ(vga.start_address, 32000);
}

TEST_F(ModexDisplay, ModeSetClearsMemoryAndLoadsTheDefaultColours) {
    // Planes, start address and palette are all dirtied beforehand, or the zeros from SetUp could
    // pass for the work of the mode set.
    fill_with_noise();
    vga.start_address = 1234;
    std::memset(vga.dac, 9, sizeof vga.dac);
    SET320X200MODE();
    EXPECT_EQ(snapshot(), std::vector<uint8_t>(sizeof vga.planes, 0));
    EXPECT_EQ(vga.start_address, 0);
    EXPECT_EQ(std::memcmp(vga.dac, vga_default_palette, sizeof vga.dac), 0);
}

TEST_F(ModexDisplay, ReadScreenFollowsTheStartAddressAndWraps) {
    fill_with_noise();
    std::vector<uint8_t> screen(64000);
    // 16160 is two rows into page 1. From 60000 only 5536 addresses are left before the wrap, so
    // rows 99 and 199 are read wholly from low memory.
    for (uint16_t start : {uint16_t{0}, uint16_t{16000 + 160}, uint16_t{60000}}) {
        SCOPED_TRACE(start);
        vga.start_address = start;
        read_screen(screen.data());
        for (int y : {0, 1, 99, 199}) {
            for (int x : {0, 1, 2, 3, 4, 161, 318, 319}) {
                EXPECT_EQ(screen[y * 320 + x], noise(x & 3, address_of(x, y, start))) << x << "," << y;
            }
        }
    }
    // Start 60000: row 69 begins at 65520, so its last pixels come from address 0 on.
    EXPECT_EQ(screen[69 * 320 + 319], noise(3, 63));
}

}  // namespace
