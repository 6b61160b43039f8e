// The pixel-exact collision test between two actors' current cels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/actor.h"
#include "engine/touching.h"

namespace {

using picture = std::vector<std::string>;  // '#' opaque, anything else clear

// An actor showing one cel at (x, y) in screen pixels, as the cast leaves it
// after a move: y in half pixels, the drawing box from the cel's size.
struct sprite {
    std::vector<uint8_t> pixels;
    MaskedImage cel;
    // Entry 0 stays null, so the picture under test is reached only through cur_cel, which the
    // constructor sets to 1.
    MaskedImage* cels[2] = {nullptr, &cel};  // the cel shown is not entry 0
    actor act{nullptr, nullptr};

    // Rows must not be empty and must all be as long as the first, because rows[0] alone gives the
    // width while the pixels of every row are laid end to end.
    sprite(const picture& rows, int x, int y) {
        for (const std::string& row : rows) {
            for (char c : row) pixels.push_back(c == '#' ? uint8_t{0x80} : uint8_t{0});
        }
        // The cel only points into the pixels vector, so this waits until the last push_back;
        // growing the vector later could move its storage and leave the cel dangling.
        cel = {pixels.data(), static_cast<int16_t>(rows[0].size()), static_cast<int16_t>(rows.size())};
        act.cels = cels;
        act.cur_cel = 1;
        act.shiftx = static_cast<int16_t>(x);
        act.shifty = static_cast<int16_t>(y);
        act.shiftw = cel.wide;
        act.shifth = cel.high;
        // The drawing box is in whole pixels but y is in half pixels, so a sprite placed at row 10
        // gets shifty 10 and y 20.
        act.y = static_cast<int16_t>(2 * y);
    }
    // act points at this object's cels array, and that array at this object's cel. A copied sprite
    // would still refer to the original's members, so copying is ruled out.
    sprite(const sprite&) = delete;
    sprite& operator=(const sprite&) = delete;
};

picture filled(int w, int h) {
    return picture(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '#'));
}

// A round cel of side `side`: opaque between the two radii (a disc when
// inner is 0), centred.
picture round_cel(int side, double outer, double inner) {
    picture rows;
    for (int y = 0; y < side; ++y) {
        std::string row;
        for (int x = 0; x < side; ++x) {
            // Distances are taken from pixel centres, so the shape is symmetrical: with side 16,
            // columns 0 and 15 lie at -7.5 and +7.5.
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            const double d2 = dx * dx + dy * dy;
            // The outer bound is strict and the inner one inclusive. An inner radius of 0
            // therefore excludes no pixel, which is what turns the ring into a disc.
            row.push_back(d2 < outer * outer && d2 >= inner * inner ? '#' : '.');
        }
        rows.push_back(row);
    }
    return rows;
}

// Positions are the top-left corners of the two pictures on the screen, and touches is the answer
// expected in both argument orders.
struct touch_case {
    const char* what;
    picture first;
    int x1, y1;
    picture second;
    int x2, y2;
    bool touches;
};

// Every case is tried in both argument orders.
void expect_cases(const std::vector<touch_case>& cases) {
    for (const touch_case& c : cases) {
        SCOPED_TRACE(c.what);
        sprite one(c.first, c.x1, c.y1);
        sprite two(c.second, c.x2, c.y2);
        EXPECT_EQ(touching(&one.act, &two.act), c.touches ? 1 : 0) << "first, second";
        EXPECT_EQ(touching(&two.act, &one.act), c.touches ? 1 : 0) << "second, first";
    }
}

TEST(Touching, BoxesMustOverlap) {
    // A 4 wide box at 10 covers pixels 10 to 13. One at 14 is therefore only adjacent, while one
    // at 13 shares a column. Solid cels leave the boxes alone to decide the result.
    expect_cases({
        {"edge to edge across", filled(4, 4), 10, 10, filled(4, 4), 14, 10, false},
        {"edge to edge down", filled(4, 4), 10, 10, filled(4, 4), 10, 14, false},
        {"corner to corner", filled(4, 4), 10, 10, filled(4, 4), 14, 14, false},
        {"one column over", filled(4, 4), 10, 10, filled(4, 4), 13, 10, true},
        {"one row over", filled(4, 4), 10, 10, filled(4, 4), 12, 13, true},
        {"left of the screen", filled(4, 4), -3, 0, filled(4, 4), 0, 2, true},
        {"far apart", filled(4, 4), 10, 10, filled(4, 4), 200, 100, false},
    });
}

TEST(Touching, OnlyOpaquePixelsInCommonCount) {
    // Placed at (10, 10), this pixel lands on screen pixel (13, 13). With the second cel at (12,
    // 12), its pixel lands on (13, 13), (12, 13) or (13, 12), so just the first pairing shares one
    // although the boxes overlap in all three.
    const picture pixel_at_3_3 = {"....", "....", "....", "...#"};
    const picture pixel_at_1_1 = {"....", ".#..", "....", "...."};
    const picture pixel_at_0_1 = {"....", "#...", "....", "...."};
    const picture pixel_at_1_0 = {".#..", "....", "....", "...."};
    // Both shapes have radius 8. Offset by 12 each way, the centres are about 17 apart, more than
    // the two radii together, though the boxes share a 4x4 corner. Offset by 10 they are about 14
    // apart, and the discs meet.
    const picture ring = round_cel(16, 8, 6), disc = round_cel(16, 8, 0);
    expect_cases({
        {"one shared pixel", pixel_at_3_3, 10, 10, pixel_at_1_1, 12, 12, true},
        {"neighbours across", pixel_at_3_3, 10, 10, pixel_at_0_1, 12, 12, false},
        {"neighbours down", pixel_at_3_3, 10, 10, pixel_at_1_0, 12, 12, false},
        {"disc in a ring's hole", round_cel(16, 8, 5), 50, 50, round_cel(6, 3, 0), 55, 55, false},
        {"disc on the ring", round_cel(16, 8, 5), 50, 50, round_cel(6, 3, 0), 51, 55, true},
        {"small ring in a big ring's hole", round_cel(24, 12, 9), 50, 50, round_cel(8, 4, 2), 58, 58,
         false},
        {"two rings crossing", ring, 50, 50, ring, 53, 50, true},
        {"two rings, boxes meet in corners", ring, 50, 50, ring, 62, 62, false},
        {"two discs, boxes meet in corners", disc, 50, 50, disc, 62, 62, false},
        {"two discs a little closer", disc, 50, 50, disc, 60, 60, true},
    });
}

TEST(Touching, ANarrowShotComparesOnlyItsOwnColumns) {
    // A wide cel with a gap in columns 8 and 9, and one pixel in column 8 on
    // its bottom row.
    const picture wide = {
        "########..########",
        "########..########",
        "########..########",
        "########..########",
        "########..########",
        "#########.########",
    };
    // At x 108 the shot covers columns 8 and 9 of the wide cel, exactly the gap. Three rows high,
    // it spans cel rows 2 to 4 from y 52, but rows 3 to 5 from y 53, where it meets the bottom
    // pixel.
    const picture shot = filled(2, 3);
    // The long shots start at y 10, so 46 rows end on screen row 55, the cel's bottom row, and 45
    // rows end on 54.
    expect_cases({
        {"shot in the gap, from above", wide, 100, 50, shot, 108, 48, false},
        {"shot in the gap, inside", wide, 100, 50, shot, 108, 52, false},
        {"shot one column left, from above", wide, 100, 50, shot, 107, 48, true},
        {"shot one column right, inside", wide, 100, 50, shot, 109, 51, true},
        {"shot reaches the bottom pixel", wide, 100, 50, shot, 108, 53, true},
        {"long shot down to the bottom row", filled(2, 46), 108, 10, wide, 100, 50, true},
        {"long shot stopping a row short", filled(2, 45), 108, 10, wide, 100, 50, false},
        {"long shot one column right", filled(2, 42), 109, 10, wide, 100, 50, true},
    });
}

TEST(Touching, ADeletingActorTouchesNothing) {
    sprite one(filled(8, 8), 10, 10);
    sprite two(filled(8, 8), 12, 12);
    // The pair has to touch first, otherwise the zeros below would prove nothing about the
    // deleting flag.
    ASSERT_EQ(touching(&one.act, &two.act), 1);
    for (sprite* going : {&one, &two}) {
        going->act.set(sig_deleting);
        EXPECT_EQ(touching(&one.act, &two.act), 0);
        EXPECT_EQ(touching(&two.act, &one.act), 0);
        // Clearing the flag lets the second pass test the other actor as the only one being
        // deleted.
        going->act.clear(sig_deleting);
    }
}

}  // namespace
