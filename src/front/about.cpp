/*
 * Shows two text screens one after the other, the credits and then a page built from a table. For
 * each, page 0 is cleared and banded while the palette is faded out, the text is drawn, the
 * palette fades in and Enter or Space ends it. It leaves the screen faded out and that key
 * possibly still held, so the caller has to show its own page, fade up and wait for the release.
 */
#include "front/about.h"

#include "engine/key.h"
#include "engine/text.h"
#include "engine/vga.h"
#include "modex/modex.h"

namespace {

constexpr uint8_t kEnter = 28;
constexpr uint8_t kSpace = 57;

void clear_with_bands() {
    game_display->fadeDown();
    FILLRECTANGLEX(0, 0, 320, 200, 0, 0);
    game_display->showPg(0);
    // Sixteen bands of twelve rows, from colour 159 at the top to 144 for the band at y 180. They
    // end at row 192, and the rows below keep colour 0.
    for (int16_t y = 0; y < 188; y = static_cast<int16_t>(y + 12)) {
        FILLRECTANGLEX(0, y, 320, static_cast<int16_t>(y + 12), 0,
                       static_cast<uint16_t>(159 - y / 12));
    }
}

// Tests the key state and not a new press: a key that is already down ends the wait at once.
void wait_enter_or_space() {
    while (gr_keys[kEnter] == 0 && gr_keys[kSpace] == 0) wait_retrace();
}

struct line {
    int16_t y;
    uint8_t color;
    const char* text;
};

// Fourteen lines about the game, where it lives and how to keep it fresh.
constexpr line kAboutPage[14] = {
    {2, 56, "      About Bramblejack"},
    {20, 64, "A one-screen arcade game in the"},
    {30, 64, "spirit of the DOS days: shoot the"},
    {40, 64, "bouncing brambles, grab the power"},
    {50, 64, "ups, and beat the Death Bot."},
    {70, 56, "Free to play and to share."},
    {85, 16, "Its home is the project page"},
    {95, 16, "where you found this copy:"},
    {105, 16, "new versions, the sources and"},
    {115, 16, "the bug tracker all live there."},
    {130, 64, "To update, fetch the latest"},
    {140, 64, "release and run ./play again."},
    {160, 56, "Thanks for playing!"},
    {175, 16, "Press <ENTER> to continue"},
};

}  // namespace

void show_about() {
    clear_with_bands();
    text_xy(80, 10, " Bramblejack", 32, 31, 1, 0);
    text_xy(80, 40, "Program and design:", 56, 31, 1, 0);
    text_xy(80, 50, "The Bramblejack team", 16, 31, 1, 0);
    text_xy(80, 80, " Production:", 32, 31, 1, 0);
    text_xy(80, 90, "Bramblejack Games", 16, 31, 1, 0);
    text_xy(80, 110, " Music:", 32, 31, 1, 0);
    text_xy(80, 120, "Title and stage songs", 16, 31, 1, 0);
    text_xy(80, 130, "by the Bramblejack team", 16, 31, 1, 0);
    text_xy(60, 180, "Press <ENTER> to continue", 100, 29, 1, 0);
    game_display->fadeUp();
    wait_enter_or_space();
    game_display->fadeDown();

    clear_with_bands();
    for (const line& l : kAboutPage) text_xy(10, l.y, l.text, l.color, 31, 1, 0);
    game_display->fadeUp();
    wait_enter_or_space();
    game_display->fadeDown();
}
