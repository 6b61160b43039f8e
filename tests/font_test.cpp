// The 8x8 font: every character the game prints must be drawn, tell apart
// from the others, and stay inside its cell so text never runs together.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "modex/modex.h"

namespace {

const uint8_t* glyph(int code) { return &font8x8[code * 8]; }

int lit_pixels(int code) {
    int count = 0;
    for (int row = 0; row < 8; ++row) {
        count += std::popcount(glyph(code)[row]);
    }
    return count;
}

bool same_glyph(int a, int b) {
    for (int row = 0; row < 8; ++row) {
        if (glyph(a)[row] != glyph(b)[row]) {
            return false;
        }
    }
    return true;
}

std::string name(int code) {
    return code >= 33 && code <= 126 ? "'" + std::string(1, static_cast<char>(code)) + "'"
                                     : "code " + std::to_string(code);
}

}  // namespace

TEST(Font8x8, BlankCodesAreEmptyAndEveryPrintableIsDrawn) {
    EXPECT_EQ(lit_pixels(0), 0);
    EXPECT_EQ(lit_pixels(' '), 0);
    for (int code = 33; code <= 126; ++code) {
        EXPECT_GT(lit_pixels(code), 0) << name(code) << " is blank";
    }
}

TEST(Font8x8, NoTwoCharactersShareAGlyph) {
    // Only the two blanks (0 and space) may look alike.
    for (int a = 1; a < 128; ++a) {
        for (int b = a + 1; b < 128; ++b) {
            EXPECT_FALSE(same_glyph(a, b)) << name(a) << " and " << name(b) << " are identical";
        }
    }
}

TEST(Font8x8, PrintablesKeepTheRightColumnClear) {
    for (int code = 32; code <= 126; ++code) {
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(glyph(code)[row] & 0x01, 0)
                << name(code) << " row " << row << " reaches into the spacing column";
        }
    }
}

TEST(Font8x8, OnlyDescendersUseTheBottomRow) {
    const std::string descenders = ",_gjpqy";
    for (int code = 32; code <= 126; ++code) {
        const bool descends = descenders.find(static_cast<char>(code)) != std::string::npos;
        EXPECT_EQ(glyph(code)[7] != 0, descends) << name(code);
    }
}

TEST(Font8x8, RowsAreTopFirstWithTheLeftmostPixelInTheTopBit) {
    // 'L': stem down the left edge, bar along the bottom of the letter.
    for (int row = 0; row < 7; ++row) {
        EXPECT_NE(glyph('L')[row] & 0x80, 0) << "row " << row;
    }
    EXPECT_GT(std::popcount(glyph('L')[6]), std::popcount(glyph('L')[0]));
    // '/' leans right: its top row lies right of (numerically below) its bottom row.
    EXPECT_LT(glyph('/')[0], glyph('/')[6]);
}

TEST(Font8x8, FilledFaceIsHeavierThanOutlinedFace) {
    // The high-score table marks entries with code 2, which must stand out.
    EXPECT_GT(lit_pixels(2), lit_pixels(1));
}
