/*
 * Prepares two help pages in video memory so that the title can scroll to them without drawing
 * anything. Both get one shared background, then their text, and page 1 also gets six power-up
 * pictures drawn by temporary actors. The title scrolls down from page 3, so page 2, with the
 * keys, is read first and page 1 after it. Both pages must stay untouched while the menu runs, and
 * the cast and the preloads must exist before the call.
 */
#include "front/instructions.h"

#include <cstdint>

#include "engine/cast.h"
#include "engine/loop.h"
#include "engine/text.h"
#include "engine/vga.h"
#include "modex/modex.h"

namespace {

struct line {
    int16_t x, y;
    const char* text;
    uint8_t color;
};

// Keys and how the game is played.
constexpr line kPageTwo[] = {
    {110, 10, "Keys used:", 64},
    {10, 20, "Arrow Keys:           Left,Right,Duck.", 16},
    {10, 30, "Alt,Ctrl or up arrow: Jump.", 16},
    {10, 40, "Space:                Fire.", 16},
    {10, 50, "S:                    Sound Toggle.", 16},
    {10, 60, "F10:                  Quit to DOS.", 16},
    {10, 70, "Pause Key:            Pauses game.", 16},
    {80, 90, "Basic Game Play:", 64},
    {10, 110, "Shoot and destroy as many obstacles as", 16},
    {10, 120, "possible.  Avoid bombs and enemies", 16},
    {10, 130, "while collecting power ups.  Extra", 16},
    {10, 140, "points are awarded for players left", 16},
    {10, 150, "at the end of the round.  Risky play", 16},
    {10, 160, "is awarded with extra points!", 16},
};

// The power-ups, with their pictures beside the "-" lines.
constexpr line kPageOne[] = {
    {110, 10, "Power Ups:", 64},
    {20, 30, "    -  Slows the action momentairly.", 16},
    {20, 40, "    -  Adds extra shooting ability.", 16},
    {20, 50, "    -  Larger projectile.", 16},
    {20, 60, "    -  Extra player (resets ability).", 16},
    {20, 70, "    -  ???", 16},
    {20, 80, "    -  ???", 16},
    {0, 120, "- Jumping at/onto a Power Up scores 1600", 16},
    {0, 130, "   points and doubles Power Up's effect.", 16},
    {0, 150, "- Practice mode allows you to play first", 16},
    {0, 160, "   few rounds without dying.", 16},
};

}  // namespace

void draw_instructions() {
    // Pages 1 and 2 lie one after the other: 400 rows from page 1 on.
    for (int k = 0; k < 16; ++k) {
        // The gradient grows outwards from the middle: k 0 paints columns 160 to 169 and 150 to
        // 159 in colour 32, k 15 paints 310 to 319 and 0 to 9 in colour 47.
        const auto color = static_cast<uint16_t>(32 + k);
        FILLRECTANGLEX(static_cast<int16_t>(160 + 10 * k), 0, static_cast<int16_t>(170 + 10 * k), 400,
                       page_offsets[1], color);
        FILLRECTANGLEX(static_cast<int16_t>(150 - 10 * k), 0, static_cast<int16_t>(160 - 10 * k), 400,
                       page_offsets[1], color);
    }
    for (const line& l : kPageTwo) text_xy(l.x, l.y, l.text, l.color, 31, 1, 2);
    text_xy(60, 190, "Press <ENTER> to continue", 100, 29, 1, 2);
    for (const line& l : kPageOne) text_xy(l.x, l.y, l.text, l.color, 31, 1, 1);

    const char* const kShown[6] = {"pu_stop.l", "pu_tnt.l", "pu_cross.l",
                                   "pu_snot.l", "pu_multi.l", "pu_shld.l"};
    for (const char* name : kShown) {
        char copy[15] = {};
        // The copy has no bound, so a name may have at most 14 characters; the zero-filled array
        // supplies the end.
        for (int i = 0; name[i] != '\0'; ++i) copy[i] = name[i];
        the_preloads->add(copy, 0);
    }
    non_displayed_page = 1;
    // This order follows the text lines, not the loading order above: the picture for k 1 goes at
    // y 39, beside the line at y 40.
    const char* const kBeside[6] = {"pu_stop.l", "pu_multi.l", "pu_snot.l",
                                    "pu_cross.l", "pu_shld.l", "pu_tnt.l"};
    for (int k = 0; k < 6; ++k) {
        actor* a = game_cast->add(nullptr, nullptr, 1);
        char copy[15] = {};
        for (int i = 0; kBeside[k][i] != '\0'; ++i) copy[i] = kBeside[k][i];
        a->init(0, 0, 2, copy, 2, 0);
        a->put_at_mapxy(20, static_cast<uint16_t>(29 + 10 * k), 1);
        a->draw();
    }
    // The actors were needed just to draw their pictures, so the cast is emptied again before the
    // menu goes on.
    game_cast->kill_all();
    text_xy(60, 190, "Press <ENTER> to continue", 100, 29, 1, 1);
}
