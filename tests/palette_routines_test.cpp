// The colour-table routines: uploads, the cycling rotation, the fades as
// seen from inside the retrace, and the mode's default colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modex/modex.h"

namespace {

using dac_table = std::array<uint8_t, 768>;

// The colour table as it stood at each retrace.
std::vector<dac_table> dac_at_retrace;
// Installed as the retrace hook, so one snapshot is added per retrace, holding what the table
// contained before the code under test continues.
void record_dac() {
    dac_table t;
    std::memcpy(t.data(), vga.dac, t.size());
    dac_at_retrace.push_back(t);
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&vga, 0, sizeof vga);
        dac_at_retrace.clear();
        set_retrace_wait(record_dac);
    }
    // The hook is a global setting, so leaving it in place would keep later tests appending to
    // dac_at_retrace.
    void TearDown() override { set_retrace_wait(nullptr); }

    // What step s (1..64) of a fade put on screen: each retrace sees the
    // upload of the step before it, and the table after the call holds the last.
    static std::vector<dac_table> fade_steps() {
        // The first snapshot predates the first upload and is dropped. With 64 retraces that
        // leaves 63 snapshots, and the final table makes 64, so step s sits at index s - 1. At
        // least one retrace must have been recorded, because begin() + 1 is invalid on an empty
        // vector; the fade tests assert the count first.
        std::vector<dac_table> steps(dac_at_retrace.begin() + 1, dac_at_retrace.end());
        dac_table last;
        std::memcpy(last.data(), vga.dac, last.size());
        steps.push_back(last);
        return steps;
    }
};

using PaletteUpload = PaletteTest;
using PaletteShift = PaletteTest;
using PaletteFade = PaletteTest;
using PaletteDefault = PaletteTest;

TEST_F(PaletteUpload, ForceCopiesAtOnceAndWaitVBlankWaitsOnce) {
    dac_table pal;
    // The modulo keeps the values within the 0..63 range of a VGA colour component.
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>(i % 64);
    FORCE_PALETTE(pal.data());
    EXPECT_TRUE(dac_at_retrace.empty());
    EXPECT_EQ(std::memcmp(vga.dac, pal.data(), pal.size()), 0);

    WAITVBLANK();
    EXPECT_EQ(dac_at_retrace.size(), 1u);
}

// ---------------------------------------------------------------- rotation

// A palette between guard bytes, so any write outside its 768 bytes shows.
struct GuardedPalette {
    static constexpr size_t kGuard = 32;
    std::array<uint8_t, 768 + 2 * kGuard> bytes;
    GuardedPalette() {
        bytes.fill(0xCC);
        // The bytes wrap at 256, yet no two triples match: entry 85 is 255, 0, 1 and entry 86 is
        // 2, 3, 4. A misplaced entry therefore cannot pass unnoticed.
        for (size_t i = 0; i < 768; ++i) pal()[i] = static_cast<uint8_t>(i);  // every entry differs
    }
    uint8_t* pal() { return bytes.data() + kGuard; }
};

TEST_F(PaletteShift, RotatesTheRangeUpByOneEntry) {
    const struct {
        int start, end;
    } ranges[] = {{176, 192}, {176, 185}, {160, 176}, {192, 239}, {0, 2}, {0, 86}, {170, 256}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(::testing::Message() << r.start << ".." << r.end);
        GuardedPalette g;
        // The copy includes the guard bytes, so the single comparison after the call checks both
        // the rotation and the surroundings.
        auto expected = g.bytes;
        // The last entry of the range moves to its front.
        auto* first = expected.data() + GuardedPalette::kGuard + 3 * r.start;
        // The middle argument points at the last entry, which std::rotate brings to the front. For
        // 176..192 the range is bytes 528 to 575, and bytes 573 to 575 land at 528.
        std::rotate(first, first + 3 * (r.end - r.start) - 3, first + 3 * (r.end - r.start));

        // Both arguments are byte offsets, and the second is the start of the last entry, not the
        // end of the range: 176..192 becomes 528 and 573. Their difference is the number of bytes
        // to move up, at most 255 in these ranges, as with 0..86.
        SHIFT_PALETTE(static_cast<int16_t>(3 * r.start), static_cast<int16_t>(3 * r.end - 3), g.pal());
        EXPECT_EQ(g.bytes, expected);
    }
}

TEST_F(PaletteShift, EightySevenEntriesMoveOnlyTheLowByteOfTheCount) {
    // 3 * 87 - 3 = 258 bytes: the count is 258 & 255 = 2.
    GuardedPalette g;
    auto expected = g.bytes;
    uint8_t* want = expected.data() + GuardedPalette::kGuard;
    // This points into the live palette, so the expected bytes must be taken from it before
    // SHIFT_PALETTE changes them.
    const uint8_t* old = g.pal();
    // Only the top two bytes move up by three, and then the old last entry is written to the
    // front. Entry 86 goes from 2, 3, 4 to 2, 0, 1, entry 0 becomes 2, 3, 4, and bytes 3 to 258
    // stay put.
    want[260] = old[257];
    want[259] = old[256];
    want[0] = old[258];
    want[1] = old[259];
    want[2] = old[260];

    SHIFT_PALETTE(0, 258, g.pal());
    EXPECT_EQ(g.bytes, expected);
}

TEST_F(PaletteShift, RangesReachingOutsideThePaletteAreIgnored) {
    const struct {
        // The cases cover a negative start, a last entry that would run past byte 767 (766 needs
        // bytes 766 to 768), a reversed range, and ranges wholly beyond either end.
        int16_t sx3, ex3;
    } cases[] = {{-3, 30}, {0, 766}, {762, 768}, {3, 0}, {768, 770}, {-300, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sx3 << ", " << c.ex3);
        GuardedPalette g;
        const auto before = g.bytes;
        SHIFT_PALETTE(c.sx3, c.ex3, g.pal());
        EXPECT_EQ(g.bytes, before);
    }
}

// ---------------------------------------------------------------- fades

struct ComponentSteps {
    uint8_t value;
    uint8_t at_step[6];  // on screen after steps 1, 2, 3, 30, 63, 64
};
// Runs parallel to at_step. Steps count from 1, hence the - 1 when indexing the fade's steps.
constexpr int kSampledSteps[6] = {1, 2, 3, 30, 63, 64};

TEST_F(PaletteFade, PalUpClimbsToOneBelowTheTarget) {
    // For ordinary components, value v at step s shows v - 65 + s, or 0 when that is negative: 40
    // at step 30 gives 5. For 130, step 30 gives 95, but step 63 gives 128, which is negative as a
    // signed byte and so shows 0.
    const ComponentSteps components[] = {
        {63, {0, 0, 1, 28, 61, 62}},
        {40, {0, 0, 0, 5, 38, 39}},
        {1, {0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0}},
        {130, {66, 67, 68, 95, 0, 0}},  // byte arithmetic: 130 - 2 is negative
    };
    dac_table target{};
    for (size_t i = 0; i < std::size(components); ++i) target[i] = components[i].value;
    // The very last byte is checked too, so a fade that stops short of the full table fails.
    target[767] = 63;
    // A non-zero fill distinguishes the untouched table from the black first step.
    std::memset(vga.dac, 42, sizeof vga.dac);

    PALUP(target.data());

    ASSERT_EQ(dac_at_retrace.size(), 64u);
    EXPECT_EQ(dac_at_retrace[0][0], 42) << "the table changed before the first wait";
    const auto steps = fade_steps();
    for (size_t i = 0; i < std::size(components); ++i) {
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(steps[kSampledSteps[k] - 1][i], components[i].at_step[k])
                << "component " << int(components[i].value) << " step " << kSampledSteps[k];
        }
    }
    EXPECT_EQ(steps[0][767], 0) << "the first step shows black";
    EXPECT_EQ(steps[63][767], 62);
}

TEST_F(PaletteFade, PalDownStartsOneBelowTheSourceAndEndsBlack) {
    // Here value v at step s shows v - s, held at 0: 63 at step 30 gives 33.
    const ComponentSteps components[] = {
        {5, {4, 3, 2, 0, 0, 0}},
        {63, {62, 61, 60, 33, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0}},
    };
    dac_table source{};
    for (size_t i = 0; i < std::size(components); ++i) source[i] = components[i].value;
    std::memset(vga.dac, 20, sizeof vga.dac);  // the fade starts from the source, not from this
    // Kept to prove that the fade works without altering the caller's palette.
    const dac_table original = source;

    PALDOWN(source.data());

    ASSERT_EQ(dac_at_retrace.size(), 64u);
    EXPECT_EQ(dac_at_retrace[0][0], 20) << "the table changed before the first wait";
    const auto steps = fade_steps();
    for (size_t i = 0; i < std::size(components); ++i) {
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(steps[kSampledSteps[k] - 1][i], components[i].at_step[k])
                << "component " << int(components[i].value) << " step " << kSampledSteps[k];
        }
    }
    // Steps 4 and 5 of the component that starts at 5 pin the moment it reaches black and stays
    // there.
    EXPECT_EQ(steps[3][0], 1);
    EXPECT_EQ(steps[4][0], 0);
    EXPECT_EQ(source, original);
}

// ---------------------------------------------------------------- default colours

TEST_F(PaletteDefault, HasTheModeColoursAtTheirPlaces) {
    const struct {
        int entry;
        uint8_t r, g, b;
    } landmarks[] = {
        {0, 0, 0, 0},       {1, 0, 0, 42},      {6, 42, 21, 0},     {7, 42, 42, 42},
        {8, 21, 21, 21},    {9, 21, 21, 63},    {14, 63, 63, 21},   {15, 63, 63, 63},
        {16, 0, 0, 0},      {23, 24, 24, 24},   {31, 63, 63, 63},   {32, 0, 0, 63},
        {33, 16, 0, 63},    {36, 63, 0, 63},    {40, 63, 0, 0},     {44, 63, 63, 0},
        {48, 0, 63, 0},     {52, 0, 63, 63},    {55, 0, 16, 63},    {56, 31, 31, 63},
        {64, 63, 31, 31},   {80, 45, 45, 63},   {104, 0, 0, 28},    {112, 28, 0, 0},
        {128, 14, 14, 28},  {152, 20, 20, 28},  {176, 0, 0, 16},    {184, 16, 0, 0},
        {200, 8, 8, 16},    {224, 11, 11, 16},  {247, 11, 12, 16},  {248, 0, 0, 0},
        {255, 0, 0, 0},
    };
    for (const auto& l : landmarks) {
        EXPECT_EQ(vga_default_palette[3 * l.entry], l.r) << "entry " << l.entry;
        EXPECT_EQ(vga_default_palette[3 * l.entry + 1], l.g) << "entry " << l.entry;
        EXPECT_EQ(vga_default_palette[3 * l.entry + 2], l.b) << "entry " << l.entry;
    }
    // A larger value would not fit the six bits of a VGA colour component.
    EXPECT_LE(*std::max_element(vga_default_palette, vga_default_palette + 768), 63);
}

}  // namespace
