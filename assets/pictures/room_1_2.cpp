// Round 2: the town square at noon. Half-timbered houses on both sides, the
// clock tower striking twelve, the market hall low in the middle so the sky
// behind the titles stays open. Nothing cycles in this room.
#include <algorithm>
#include <cmath>

#include "dmath.h"
#include "room_kit.h"

using namespace room_kit;

namespace {

// Paints the noon square into an indexed-colour picture, back to front. draw_room fills the
// palette, then calls one painter per layer on the same canvas. No depth is kept, so a later call
// simply covers an earlier one and the call order is the depth order. Painters pick colours as a
// ramp start plus a brightness, mostly through dither, which ties them to the ramp starts and
// lengths below. Random detail comes from dice with fixed seeds. A static registrar at the end
// hands draw_room over under the picture's name.
constexpr int kSky = 192;       // 12: azure overhead to pale at the horizon
constexpr int kCloud = 204;     // 6: shaded to sunlit cloud
constexpr int kHaze = 210;      // 4: the far roofs
constexpr int kPlaster = 214;   // 8: cream plaster, shadow to sunlit
constexpr int kTimber = 222;    // 4
constexpr int kTile = 226;      // 6: red roof tiles
constexpr int kSlate = 232;     // 4: blue-grey slate
constexpr int kGlass = 236;     // 4: dark pane to reflection
constexpr int kCobble = 240;    // 8: the square's stones
constexpr int kCanvas = 248;    // 4: awning red, awning white, green, yellow
constexpr int kShutter = 252;   // 2: green shutters
constexpr int kBloom = 254;     // 2: flowers in the boxes
// These ramps fill 160 to 191 without a gap and stop where kSky begins, and the ones above fill
// 192 to 255. Lengthening any ramp therefore overwrites the start of the next one.
constexpr int kOchre = 160;     // 8: a second plaster, ochre
constexpr int kBlue = 168;      // 8: a third plaster, pale blue
constexpr int kBrass = 176;     // 4: clock hands and weather vane
constexpr int kWater = 180;     // 4: the fountain's water
constexpr int kStone = 184;     // 8: the tower's sandstone

constexpr int kBase = 128;  // where the facades meet the square

// Each count passed to stops has to match the length the painters give to dither for the same
// ramp. The colour lists may be shorter than the ramp: the sky has 12 entries from four colours.
// The ramps run from dark to light, so adding to an index brightens it; the canvas, shutter and
// bloom entries are set singly because they are separate colours.
void paint_palette(picture& p) {
    stops(p, kSky, 12, {{32, 84, 196}, {62, 130, 228}, {124, 184, 248}, {196, 228, 255}});
    stops(p, kCloud, 6, {{128, 150, 200}, {178, 196, 230}, {226, 234, 250}, {255, 255, 255}});
    stops(p, kHaze, 4, {{120, 150, 206}, {176, 200, 234}});
    stops(p, kPlaster, 8, {{98, 76, 66}, {164, 134, 108}, {222, 198, 158}, {252, 242, 212}});
    stops(p, kTimber, 4, {{34, 20, 18}, {66, 40, 28}, {108, 68, 42}, {150, 100, 62}});
    stops(p, kTile, 6, {{72, 22, 24}, {124, 40, 34}, {180, 74, 50}, {236, 138, 90}});
    stops(p, kSlate, 4, {{40, 48, 70}, {70, 84, 112}, {108, 124, 156}, {160, 176, 204}});
    stops(p, kGlass, 4, {{20, 28, 52}, {44, 66, 108}, {108, 150, 204}, {210, 236, 255}});
    stops(p, kCobble, 8, {{44, 38, 40}, {96, 86, 82}, {156, 144, 128}, {214, 204, 180}});
    p.pal[kCanvas] = {206, 44, 46};
    p.pal[kCanvas + 1] = {244, 238, 222};
    p.pal[kCanvas + 2] = {44, 132, 84};
    p.pal[kCanvas + 3] = {238, 196, 64};
    p.pal[kShutter] = {34, 92, 70};
    p.pal[kShutter + 1] = {62, 142, 100};
    p.pal[kBloom] = {238, 64, 84};
    p.pal[kBloom + 1] = {255, 160, 196};
    stops(p, kOchre, 8, {{104, 62, 34}, {176, 120, 58}, {228, 176, 86}, {252, 222, 150}});
    stops(p, kBlue, 8, {{52, 64, 92}, {104, 124, 160}, {164, 186, 214}, {230, 240, 250}});
    stops(p, kBrass, 4, {{60, 40, 10}, {150, 110, 30}, {230, 190, 80}, {255, 240, 170}});
    stops(p, kWater, 4, {{40, 90, 150}, {80, 150, 210}, {160, 210, 245}, {240, 252, 255}});
    stops(p, kStone, 8, {{70, 52, 46}, {130, 102, 82}, {196, 162, 122}, {244, 220, 176}});
}

void paint_sky(canvas& c) {
    // The end value 11.0 is the last of the 12 sky entries, reached at the line where the facades
    // meet the ground.
    gradient(c, 0, 0, 320, kBase, kSky, 12, 0.0, 11.0);
    // Fair-weather cumulus: heaped, flat-bottomed, sunlit on top.
    struct heap {
        // Centre and half-extents of one cloud; the seed gives each its own ragged outline.
        double x, y, w, h;
        uint32_t seed;
    };
    const heap heaps[] = {{64, 22, 56, 15, 3}, {150, 12, 44, 10, 5}, {236, 30, 60, 16, 7}, {300, 10, 36, 9, 9},
                          {6, 52, 30, 8, 11}, {160, 104, 70, 9, 13}};
    for (const heap& h : heaps) {
        // Density is 1 at the centre and falls to 0 on an ellipse, before noise pushes the edge in
        // or out. The height term is weighted by 1.6, which squashes the heap.
        auto dens = [&](int x, int y) {
            const double dx = (x - h.x) / h.w;
            const double dy = (y - h.y) / h.h;
            // Cuts the ellipse short below its centre. For the first heap, 0.55 of 15 is 8.25, so
            // nothing is drawn below row 30.
            if (dy > 0.55) return 0.0;  // flat base
            const double n = fbm2(x / 10.0, y / 7.0, h.seed, 4);
            return 1.0 - (dx * dx + dy * dy * 1.6) + (n - 0.5) * 1.1;
        };
        fill(c, static_cast<int>(h.x - h.w - 8), static_cast<int>(h.y - h.h - 8), static_cast<int>(h.x + h.w + 8),
             static_cast<int>(h.y + h.h), [&](int x, int y) -> uint8_t {
                 const double d = dens(x, y);
                 // Shape lambdas return 0 for pixels outside their outline. No ramp here uses
                 // entry 0, as the lowest starts at 160.
                 if (d < 0.05) return 0;
                 // Light from above: lit where the cloud above thins out.
                 const double lit = std::clamp((d - dens(x - 1, y - 3)) * 2.4 + 0.4, 0.0, 1.0);
                 const double low = std::clamp((y - h.y) / h.h * 2.0, 0.0, 1.0);
                 // Where density is even, lit is 0.4 and the value is 2.2 + 1.2 = 3.4. The low
                 // term takes off up to two steps towards the flat base, and the thin rim gets a
                 // little extra light.
                 return dither(kCloud, 6, 2.2 + lit * 3.0 - low * 2.0 + (d < 0.2 ? 0.6 : 0.0), x, y);
             });
    }
}

// Roofs of the town beyond, hazy with distance.
void paint_far_roofs(canvas& c) {
    // A fixed seed keeps the skyline repeatable. Each roll depends on those before it, so adding
    // or removing one reshuffles every roof that follows.
    dice d(41);
    for (int x = 60; x < 270; x += d.range(8, 16)) {
        const int w = d.range(10, 18), top = d.range(96, 104);
        polygon(c, {{x + 0.0, top + 6.0}, {x + w / 2.0, top + 0.0}, {x + w + 0.0, top + 6.0}, {x + w + 0.0, 112.0},
                    {x + 0.0, 112.0}},
                static_cast<uint8_t>(kHaze + d.range(0, 1)));
        if (d.one_in(3)) c.fill(x + 2, top - 2, x + 4, top + 3, kHaze);
    }
    // A church tower far across the town.
    c.fill(212, 86, 222, 112, kHaze);
    // The spire starts at row 74 and the belfry opening ends at 95, so both clear the market
    // hall's roof, which is painted later from row 96 down.
    polygon(c, {{211, 86}, {217, 74}, {223, 86}}, kHaze);
    c.fill(216, 90, 218, 95, static_cast<uint8_t>(kHaze + 2));
}

// Rows grow downwards, so peak must be smaller than eave, and eave smaller than kBase. x1 is one
// past the last wall column. The plaster ramp must have 8 entries, because the walls are dithered
// over that many.
struct house {
    int x0, x1;     // walls
    int eave;       // top of the wall
    int peak;       // ridge or gable point
    int plaster;    // ramp start
    bool gable;     // gable end faces the square
    bool timbered;
    int floors;
};

// The position and size describe the glass alone. The frame adds a pixel all round, the sill a row
// below that, and the shutters reach 4 pixels out on each side, so callers must leave that room.
// Glass goes on before the glazing bars, which would otherwise be covered.
void paint_window(canvas& c, int x, int y, int w, int h, bool shutters) {
    c.fill(x - 1, y - 1, x + w + 1, y + h + 1, kTimber + 1);
    fill(c, x, y, x + w, y + h, [&](int px, int py) {
        // Constant along a diagonal, so testing for 1 and 2 gives a two-pixel reflection that
        // steps right by one on each row.
        const int d = (px - x) - (py - y);
        if (d >= 1 && d <= 2) return static_cast<uint8_t>(kGlass + 3);
        return dither(kGlass, 4, 0.6 + (py - y) * 1.2 / h, px, py);
    });
    c.fill(x + w / 2, y, x + w / 2 + 1, y + h, kTimber + 2);
    c.fill(x, y + h / 2, x + w, y + h / 2 + 1, kTimber + 2);
    c.fill(x - 1, y + h + 1, x + w + 1, y + h + 2, kPlaster + 6);  // sill
    if (shutters) {
        for (int sx : {x - 4, x + w + 1}) {
            fill(c, sx, y - 1, sx + 3, y + h + 1, [&](int px, int py) {
                // Even rows are dark and odd rows light, which reads as slats; the last column
                // stays dark on every row as an edge.
                return static_cast<uint8_t>((py % 2 == 0) ? kShutter : kShutter + (px == sx + 2 ? 0 : 1));
            });
        }
    }
}

// Works from wall to roof to eaves shadow to storeys. The shadow has to follow the roof, whose
// lower edge hangs two rows over the wall. The dice are shared by all the houses, so the order of
// the houses decides which windows get flowers.
void paint_house(canvas& c, const house& h, dice& d) {
    const int w = h.x1 - h.x0;
    const int p = h.plaster;
    // Walls: a soft fall-off towards the ground and a little grime.
    fill(c, h.x0, h.eave, h.x1, kBase, [&](int x, int y) {
        // Loses one step per 60 rows: a wall with its eave at 34 starts at 5.6 and ends near 4.0
        // at the ground, before the grime. The left edge serves as the noise seed, so houses
        // differ; a negative edge wraps to a large unsigned number, which is well defined.
        double v = 5.6 - (y - h.eave) / 60.0 + (fbm2(x / 6.0, y / 6.0, static_cast<uint32_t>(h.x0), 3) - 0.5) * 1.2;
        // A darker last column separates this front from the house next to it.
        if (x == h.x1 - 1) v -= 1.5;
        return dither(p, 8, v, x, y);
    });
    if (h.gable) {
        polygon(c, {{h.x0 + 0.0, h.eave + 0.0}, {(h.x0 + h.x1) / 2.0, h.peak + 0.0}, {h.x1 + 0.0, h.eave + 0.0}},
                [&](int x, int y) { return dither(p, 8, 5.4 + (fbm2(x / 6.0, y / 6.0, 9, 2) - 0.5), x, y); });
        // Barge boards with the tiled roof showing on both sides.
        const double cx = (h.x0 + h.x1) / 2.0;
        for (int side : {-1, 1}) {
            const double ex = side < 0 ? h.x0 - 3.0 : h.x1 + 3.0;
            polygon(c, {{cx, h.peak - 3.0}, {ex, h.eave + 2.0}, {ex - side * 4.0, h.eave + 2.0}, {cx, h.peak + 2.0}},
                    [&](int x, int y) {
                        // The right slope sits two tile entries above the left one, so the two
                        // sides of the gable read as differently lit planes.
                        return static_cast<uint8_t>(side > 0 ? ((x + y) % 3 == 0 ? kTile + 2 : kTile + 3)
                                                             : ((x + y) % 3 == 0 ? kTile : kTile + 1));
                    });
        }
        c.line(static_cast<int>(cx), h.peak - 1, h.x0 - 2, h.eave + 2, kTimber);
        c.line(static_cast<int>(cx), h.peak - 1, h.x1 + 2, h.eave + 2, kTimber);
        // Attic window in the gable.
        paint_window(c, static_cast<int>(cx) - 3, (h.peak + h.eave) / 2, 6, 7, false);
    } else {
        // Eaves to the square: the tiled slope above the wall.
        polygon(c, {{h.x0 - 3.0, h.eave + 2.0}, {h.x0 + 4.0, h.peak + 0.0}, {h.x1 - 4.0, h.peak + 0.0},
                    {h.x1 + 3.0, h.eave + 2.0}},
                [&](int x, int y) {
                    const int row = (y - h.peak) % 4;
                    // Courses are four rows high with the joint in the last. Upright joints come
                    // every 5 pixels and shift by 2 from course to course, so they do not line up.
                    const bool seam = row == 3 || ((x + (y - h.peak) / 4 * 2) % 5 == 0 && row != 0);
                    // Falls from 3.2 at the ridge to about 1.8 at the eave, with the first row of
                    // each course brightened. The max guards the division when the roof has no
                    // height.
                    double v = 3.2 - (y - h.peak) * 1.4 / std::max(1, h.eave - h.peak) + (row == 0 ? 1.4 : 0.0);
                    if (seam) v -= 1.6;
                    return dither(kTile, 6, v, x, y);
                });
        // Dormer.
        const int dx = (h.x0 + h.x1) / 2 - 5;
        const int dy = (h.peak + h.eave) / 2 - 4;
        c.fill(dx, dy, dx + 10, dy + 9, static_cast<uint8_t>(p + 5));
        polygon(c, {{dx - 2.0, dy + 1.0}, {dx + 5.0, dy - 5.0}, {dx + 12.0, dy + 1.0}},
                static_cast<uint8_t>(kTile + 3));
        paint_window(c, dx + 2, dy + 2, 6, 6, false);
        // Chimney.
        const int chx = h.x0 + w / 4;
        c.fill(chx, h.peak - 8, chx + 5, h.peak + 2, kTile + 1);
        c.fill(chx + 3, h.peak - 8, chx + 5, h.peak + 2, kTile);
        c.fill(chx - 1, h.peak - 9, chx + 6, h.peak - 7, kTimber + 2);
    }
    // Shadow under the eaves.
    fill(c, h.x0, h.eave, h.x1, h.eave + 3, [&](int x, int y) { return dither(p, 8, 1.5 + (y - h.eave), x, y); });
    // Storeys: timber framing and windows.
    const int storey = (kBase - 22 - h.eave) / std::max(1, h.floors);
    for (int f = 0; f < h.floors; ++f) {
        const int y0 = h.eave + 3 + f * storey;
        if (h.timbered) {
            c.fill(h.x0, y0 + storey - 2, h.x1, y0 + storey, kTimber + 1);
            c.fill(h.x0, y0 + storey - 2, h.x1, y0 + storey - 1, kTimber + 2);
            for (int x = h.x0; x < h.x1; x += 12) {
                c.fill(x, y0, x + 2, y0 + storey, kTimber + 1);
                c.fill(x, y0, x + 1, y0 + storey, kTimber + 2);
            }
            c.fill(h.x1 - 2, y0, h.x1, y0 + storey, kTimber);
        }
        // One window per 14-pixel bay and at least one in a narrow house. A 36-pixel front gives
        // 30 / 14 = 2.
        const int nwin = std::max(1, (w - 6) / 14);
        for (int k = 0; k < nwin; ++k) {
            // Centres the bays, then steps 4 pixels in. A bay is exactly 4 for frame and shutter,
            // 6 of glass and 4 again, so neighbouring shutters meet without overlapping. For the
            // house at 226 the panes start at 234 and 248.
            const int wx = h.x0 + (w - nwin * 14) / 2 + k * 14 + 4;
            if (h.timbered && f % 2 == 0 && k % 2 == 1) {
                // Braces between the windows.
                c.line(wx - 2, y0 + storey - 3, wx + 7, y0 + 1, kTimber + 1);
                c.line(wx - 1, y0 + storey - 3, wx + 8, y0 + 1, kTimber + 1);
                // Leaves before the flower roll, so a braced bay uses no dice. Changing a house's
                // timbering or floors therefore shifts the flowers of the houses painted after it.
                continue;
            }
            // The storey must be more than 7 rows high for any glass to show; the lowest here is
            // 15, which leaves 8.
            paint_window(c, wx, y0 + 2, 6, storey - 7, !h.timbered);
            if (d.one_in(2)) {
                // Window box with flowers.
                c.fill(wx - 1, y0 + storey - 4, wx + 7, y0 + storey - 2, kTimber + 2);
                for (int fx = wx - 1; fx < wx + 7; ++fx) {
                    c.set(fx, y0 + storey - 5, static_cast<uint8_t>((fx % 2) ? kBloom : kShutter + 1));
                    if (fx % 3 == 0) c.set(fx, y0 + storey - 6, static_cast<uint8_t>(kBloom + 1));
                }
            }
        }
    }
}

// The ground floor: a shop with its awning, or a house door.
void paint_shopfront(canvas& c, int x0, int x1, int colour_a, int colour_b, bool awning) {
    // The front takes the bottom 20 rows. The awning is painted last because it starts two rows
    // higher and hangs over the beam and the top of the door.
    const int top = kBase - 20;
    c.fill(x0, top, x1, top + 2, kTimber + 1);
    const int door = x0 + 4;
    c.fill(door, top + 4, door + 8, kBase, kTimber);
    c.fill(door + 1, top + 5, door + 7, kBase, kTimber + 1);
    c.fill(door + 1, top + 5, door + 7, top + 9, kGlass + 1);
    c.set(door + 6, top + 13, kBrass + 2);
    // The display starts 16 pixels in and ends 4 short of the edge, so it needs width. The front
    // from 76 to 100 is exactly 24 wide and gets only a door.
    if (x1 - x0 > 24) {
        const int wx = door + 12;
        c.fill(wx - 1, top + 4, x1 - 3, kBase - 3, kTimber + 1);
        fill(c, wx, top + 5, x1 - 4, kBase - 4, [&](int x, int y) {
            const int d = (x - wx) - (y - top);
            return static_cast<uint8_t>(d >= 2 && d <= 4 ? kGlass + 2 : kGlass + ((x / 3 + y / 4) % 4 == 0 ? 1 : 0));
        });
        // Wares in the window.
        for (int x = wx + 2; x < x1 - 6; x += 4) c.fill(x, kBase - 7, x + 2, kBase - 4, static_cast<uint8_t>(kOchre + 4 + x % 3));
    }
    if (awning) {
        const int ay = top - 2;
        fill(c, x0 - 2, ay, x1 + 2, ay + 8, [&](int x, int y) -> uint8_t {
            // Adding 40 keeps the sum positive over the left overhang. At x0 - 2 it gives 38 / 4 =
            // 9, the second colour; without it -2 / 4 would round to 0 and make the first stripe
            // six pixels wide instead of four.
            const bool a = ((x - x0 + 40) / 4) % 2 == 0;
            const int col = a ? colour_a : colour_b;
            if (y == ay + 7) return ((x - x0) % 4 < 2) ? static_cast<uint8_t>(col) : 0;  // scalloped hem
            if (y == ay) return kTimber + 1;
            return static_cast<uint8_t>(col);
        });
        c.fill(x0 - 2, ay + 8, x1 + 2, ay + 9, kPlaster + 1);  // its shadow on the wall
    }
}

// The clock tower on the right, showing noon.
void paint_tower(canvas& c) {
    // Fills the gap between the houses ending at 262 and starting at 292. Their roofs overhang by
    // 3 pixels, so the tower has to be painted after them.
    const int x0 = 262, x1 = 292;
    fill(c, x0, 14, x1, kBase, [&](int x, int y) {
        const int course = (y - 14) / 5;
        // Each course is four rows of stone and one of mortar. Upright joints come every 9 pixels
        // and move by 4 per course.
        const bool joint = (y - 14) % 5 == 4 || ((x - x0 + course * 4) % 9 == 0 && (y - 14) % 5 != 4);
        double v = 4.4 + (x - x0) / 30.0 * 1.2 + (fbm2(x / 4.0, y / 4.0, 71, 2) - 0.5);
        // The last four columns drop by more than two steps, giving the square tower a shaded
        // side.
        if (x >= x1 - 4) v -= 2.2;
        if (joint) v -= 1.4;
        return dither(kStone, 8, v, x, y);
    });
    // Corner quoins.
    for (int y = 14; y < kBase; y += 10) {
        c.fill(x0, y, x0 + 4, y + 5, kStone + 6);
        c.fill(x0, y + 4, x0 + 4, y + 5, kStone + 3);
    }
    // Cornice and the pyramid roof with its vane.
    c.fill(x0 - 3, 12, x1 + 3, 16, kStone + 6);
    c.fill(x0 - 3, 15, x1 + 3, 16, kStone + 2);
    // The apex is at row -8, above the picture, so the roof is cut off by the top edge and polygon
    // has to cope with points outside the canvas.
    polygon(c, {{x0 - 2.0, 12.0}, {(x0 + x1) / 2.0, -8.0}, {x1 + 2.0, 12.0}}, [&](int x, int y) {
        const bool lit = x < (x0 + x1) / 2;
        return static_cast<uint8_t>(kSlate + (lit ? 2 : 0) + ((y % 3 == 0) ? 1 : 0));
    });
    // The dial.
    const double cx = (x0 + x1) / 2.0, cy = 34.0;
    c.disc(cx, cy, 10, 10, kBrass + 1);
    c.disc(cx, cy, 9, 9, kPlaster + 7);
    for (int k = 0; k < 12; ++k) {
        const double a = k * 3.14159265 / 6.0;
        // Cosine is subtracted because rows grow downwards, which puts k = 0 at twelve o'clock and
        // goes clockwise from there.
        c.set(static_cast<int>(std::floor(cx + dmath::sin(a) * 7.5)), static_cast<int>(std::floor(cy - dmath::cos(a) * 7.5)),
              kTimber);
    }
    // At noon both hands point straight up, so a single bar from the hub to row 27 stands for the
    // two.
    c.fill(static_cast<int>(cx) - 1, static_cast<int>(cy) - 7, static_cast<int>(cx) + 1, static_cast<int>(cy) + 1, kTimber);
    c.fill(static_cast<int>(cx) - 1, static_cast<int>(cy) - 1, static_cast<int>(cx) + 1, static_cast<int>(cy) + 1, kBrass + 2);
    // Belfry openings and a tall window below.
    for (int k = 0; k < 2; ++k) {
        const int bx = x0 + 6 + k * 11;
        c.fill(bx, 52, bx + 7, 66, kTimber);
        c.disc(bx + 3.5, 52, 3.5, 3, kTimber);
        c.fill(bx + 1, 60, bx + 6, 61, kBrass + 1);
    }
    paint_window(c, x0 + 11, 78, 7, 14, false);
    paint_window(c, x0 + 11, 100, 7, 12, false);
    // Door at its foot.
    c.fill(x0 + 9, kBase - 16, x0 + 21, kBase, kTimber);
    c.disc(x0 + 15, kBase - 16, 6, 4, kTimber);
    c.fill(x0 + 10, kBase - 15, x0 + 20, kBase, kTimber + 1);
    c.fill(x0 + 15, kBase - 15, x0 + 16, kBase, kTimber);
}

// The market hall in the middle: a low arcade, kept beneath the titles.
void paint_hall(canvas& c) {
    const int x0 = 96, x1 = 226, top = 104;
    polygon(c, {{x0 - 4.0, top + 2.0}, {x0 + 8.0, top - 8.0}, {x1 - 8.0, top - 8.0}, {x1 + 4.0, top + 2.0}},
            [&](int x, int y) {
                // Counts rows from the ridge, 8 above top, so every third row starts a brighter
                // slate course.
                const int row = (y - top + 8) % 3;
                return dither(kSlate, 4, 2.6 - (y - top + 8) / 6.0 + (row == 0 ? 0.8 : 0.0) - (x % 6 == 0 ? 0.6 : 0.0),
                              x, y);
            });
    c.fill(x0 - 4, top + 2, x1 + 4, top + 4, kStone + 6);
    c.fill(x0 - 4, top + 4, x1 + 4, top + 5, kStone + 2);
    fill(c, x0, top + 5, x1, kBase, [&](int x, int y) { return dither(kOchre, 8, 5.0 - (y - top) / 20.0, x, y); });
    // Arches.
    for (int x = x0 + 4; x + 14 <= x1; x += 18) {
        fill(c, x, top + 10, x + 14, kBase, [&](int px, int py) -> uint8_t {
            const double dx = (px + 0.5 - (x + 7.0)) / 7.0, dy = (py + 0.5 - (top + 17.0)) / 7.0;
            // Above the springing line only the half circle of radius 7 is painted, which leaves
            // the wall showing in the corners; below it the opening is a plain rectangle.
            if (py < top + 17 && dx * dx + dy * dy > 1.0) return 0;
            return dither(kOchre, 8, 0.4 + (py - top - 10) / 16.0 * (px < x + 4 ? 0.3 : 1.2), px, py);
        });
        c.fill(x - 1, top + 10, x, kBase, kOchre + 3);
    }
    // Ridge cap along the roof.
    c.fill(x0 + 2, top - 8, x1 - 2, top - 7, kTimber + 2);
}

// Bunting strung across the square, above the titles.
void paint_bunting(canvas& c) {
    // Half a sine wave: the cord hangs at row 38 at both ends and at row 50 in the middle, x =
    // 170.
    auto sag = [](double x) { return 38.0 + 12.0 * dmath::sin((x - 78.0) / (262.0 - 78.0) * 3.14159265); };
    for (int x = 78; x < 262; ++x) c.set(x, static_cast<int>(sag(x)), kTimber);
    int k = 0;
    for (int x = 82; x + 5 < 260; x += 9, ++k) {
        // Sampled at the flag's middle, so its flat top edge meets the sloping cord there.
        const double y = sag(x + 2.5);
        const int col = (k % 4 == 0) ? kCanvas : (k % 4 == 1) ? kCanvas + 3 : (k % 4 == 2) ? kCanvas + 1 : kCanvas + 2;
        polygon(c, {{x + 0.0, y + 0.5}, {x + 5.0, y + 0.5}, {x + 2.5, y + 6.0}}, static_cast<uint8_t>(col));
    }
}

void paint_square(canvas& c) {
    // Setts in receding rows, the nearer ones bigger, each a little
    // different and with worn, rounded corners.
    int top = kBase;
    int row = 0;
    dice d(61);
    // Lays the darkest stone first; the setts then leave gaps in it that show as joints.
    c.fill(0, kBase, 320, 200, kCobble);
    while (top < kFloor) {
        // Rows grow as they come nearer: heights go 2, 2, 3, 3, 4 and widths 4, 6, 8, 10, 12.
        const int h = 2 + row / 2;
        const int w = 4 + row * 2;
        // Starting a random distance off the left edge keeps the upright joints of successive rows
        // from lining up.
        int x = -d.below(w);
        while (x < 320) {
            const int cw = w + d.range(-1, 2);
            const double base = 2.9 + d.unit() * 1.6;
            // Stops one column and one row short of the sett's cell, which is what leaves the
            // joint.
            fill(c, x, top, x + cw - 1, top + h - 1, [&](int px, int py) -> uint8_t {
                // Rows two pixels high show just one line of stone, so they get neither rounded
                // corners nor a shaded lower edge.
                const bool corner = (px == x || px == x + cw - 2) && (py == top || py == top + h - 2) && h > 2;
                if (corner) return kCobble + 1;
                double v = base + (py == top ? 1.0 : 0.0) + (px == x ? 0.4 : 0.0) - (py == top + h - 2 && h > 2 ? 0.8 : 0.0);
                return dither(kCobble, 8, v - (row < 3 ? 0.6 : 0.0), px, py);
            });
            x += cw;
        }
        top += h;
        ++row;
    }
    // Shade along the foot of the houses.
    fill(c, 0, kBase, 320, kBase + 3, [](int x, int y) { return dither(kCobble, 8, 1.0 + (y - kBase) * 0.8, x, y); });
    // The kerb of the square's edge, where Moss runs.
    fill(c, 0, 150, 320, kFloor, [](int x, int y) -> uint8_t {
        if (x % 22 == 0) return kCobble;
        // A bright line at row 150 marks the edge; the face below starts at 4.0 on row 151 and
        // darkens by 0.6 a row.
        double v = y == 150 ? 6.6 : 4.6 - (y - 150) * 0.6;
        return dither(kCobble, 8, v + (fbm2(x / 3.0, y, 63, 2) - 0.5), x, y);
    });
    c.fill(0, kFloor - 1, 320, kFloor, kCobble);
}

// The fountain off to the right of the square.
void paint_fountain(canvas& c) {
    const double cx = 232;
    // Basin: a low stone ring seen from the front.
    fill(c, static_cast<int>(cx - 26), 130, static_cast<int>(cx + 27), 146, [&](int x, int y) -> uint8_t {
        const double dx = (x + 0.5 - cx) / 26.0;
        // The same curve raises the rim and lowers the foot, from 134 and 142 at the ends to 131
        // and 145 in the middle. The max is needed because the box is a column wider than the
        // ring, where the root would be of a negative number.
        const double top = 134.0 - 3.0 * std::sqrt(std::max(0.0, 1.0 - dx * dx));
        const double bottom = 142.0 + 3.0 * std::sqrt(std::max(0.0, 1.0 - dx * dx));
        if (std::abs(dx) > 1.0 || y < top || y > bottom) return 0;
        double v = 4.6 - std::abs(dx) * 1.6 + (dx > 0.3 ? -1.0 : 0.0);
        if (y < top + 1.5) v += 1.8;
        return dither(kStone, 8, v, x, y);
    });
    // Water surface inside the rim.
    fill(c, static_cast<int>(cx - 24), 130, static_cast<int>(cx + 25), 136, [&](int x, int y) -> uint8_t {
        const double dx = (x + 0.5 - cx) / 24.0, dy = (y + 0.5 - 133.5) / 2.5;
        if (dx * dx + dy * dy > 1.0) return 0;
        return static_cast<uint8_t>(kWater + ((x / 3 + y) % 4 == 0 ? 2 : 1));
    });
    // Column, bowl and the jet.
    c.fill(static_cast<int>(cx) - 2, 112, static_cast<int>(cx) + 3, 134, kStone + 4);
    c.fill(static_cast<int>(cx) + 1, 112, static_cast<int>(cx) + 3, 134, kStone + 2);
    polygon(c, {{cx - 11, 110}, {cx + 12, 110}, {cx + 6, 115}, {cx - 5, 115}}, [&](int x, int) {
        return static_cast<uint8_t>(x > cx + 3 ? kStone + 2 : kStone + 5);
    });
    c.fill(static_cast<int>(cx) - 11, 109, static_cast<int>(cx) + 12, 110, kStone + 7);
    for (int k = 0; k < 10; ++k) {
        // Ten samples climb from row 108 to 100 without a gap. The side jets move evenly outwards
        // while falling with the square of t, from row 102 to 114, which draws the arc of falling
        // water.
        const double t = k / 9.0;
        c.set(static_cast<int>(cx), static_cast<int>(108 - t * 8), static_cast<uint8_t>(kWater + 3));
        c.set(static_cast<int>(cx - 2 - t * 9), static_cast<int>(102 + t * t * 12), static_cast<uint8_t>(kWater + 2));
        c.set(static_cast<int>(cx + 3 + t * 9), static_cast<int>(102 + t * t * 12), static_cast<uint8_t>(kWater + 2));
    }
    for (int x = static_cast<int>(cx) - 12; x <= static_cast<int>(cx) + 12; x += 3) {
        c.set(x, 111 + (x % 2), static_cast<uint8_t>(kWater + 3));
        c.set(x + 1, 116 + (x % 3), static_cast<uint8_t>(kWater + 2));
    }
}

// Keep each house ahead of its shopfront, and the square after all the buildings, since it
// repaints everything from kBase down. The fountain and crates straddle that line and must come
// after it.
void draw_room(picture& p) {
    paint_palette(p);
    canvas& c = p.img;
    paint_sky(c);
    paint_far_roofs(c);
    dice d(17);
    // Left side of the square.
    paint_house(c, {-4, 34, 34, 6, kPlaster, true, true, 3}, d);
    paint_house(c, {34, 74, 48, 30, kOchre, false, false, 2}, d);
    paint_house(c, {74, 100, 76, 60, kBlue, true, true, 2}, d);
    paint_shopfront(c, -2, 34, kCanvas, kCanvas + 1, true);
    paint_shopfront(c, 36, 74, kCanvas + 2, kCanvas + 1, true);
    paint_shopfront(c, 76, 100, kCanvas, kCanvas + 3, false);
    // Placed between the two sides on purpose: the hall's roof overlaps the left house, while the
    // right house then covers the hall's far end.
    paint_hall(c);
    // Right side.
    paint_house(c, {226, 262, 70, 50, kPlaster, true, true, 2}, d);
    // Runs to 324 on a 320-wide picture, as the first house starts at -4, so the street seems to
    // go on past the frame.
    paint_house(c, {292, 324, 40, 22, kOchre, false, false, 3}, d);
    paint_shopfront(c, 228, 262, kCanvas + 3, kCanvas + 1, true);
    paint_shopfront(c, 294, 324, kCanvas, kCanvas + 1, true);
    paint_tower(c);
    paint_bunting(c);
    paint_square(c);
    paint_fountain(c);
    // Crates by the greengrocer's and pigeons on the setts.
    for (int k = 0; k < 3; ++k) {
        // The first two crates stand side by side at 40 and 49. The third is moved back to 45 and
        // up 8 rows, one crate height, so it rests across both.
        const int x = 40 + k * 9 - (k == 2 ? 13 : 0), y = k == 2 ? 122 : 130;
        bevel(c, x, y, x + 9, y + 8, kTimber + 3, kTimber + 2, kTimber);
        c.fill(x + 1, y + 3, x + 8, y + 4, kTimber + 1);
        c.fill(x + 2, y - 1, x + 7, y + 1, static_cast<uint8_t>(k == 1 ? kCanvas + 3 : kCanvas));
    }
    const int pigeons[][2] = {{136, 139}, {146, 141}, {190, 137}};
    for (const auto& g : pigeons) {
        c.fill(g[0], g[1], g[0] + 4, g[1] + 2, kSlate + 2);
        c.set(g[0] + 4, g[1] - 1, kSlate + 3);
        c.set(g[0], g[1] + 1, kSlate);
        c.set(g[0] + 2, g[1] + 2, kBrass + 1);
    }
    finish(p);
}

// Nothing else here calls draw_room. The registrar's constructor runs during static initialisation
// and receives the name and the function.
const art_registrar reg("1-2.pcx", draw_room);

}  // namespace
