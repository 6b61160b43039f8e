/*
 * Handles what follows a game: a score that earns a place gets a name prompt and is saved, then
 * the table is drawn from the stored entries. check_for_high_score has to run before
 * show_all_scores, or the new entry would be absent from the table. Both draw on page 0 and read
 * the global score; tmp and tmp2 are shared text buffers that the next use overwrites.
 */
#include "front/high_scores.h"

#include <cstdio>
#include <cstring>

#include "engine/text.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/event_log.h"
#include "game/globals.h"
#include "engine/pic.h"
#include "kit/worx.h"
#include "persist/score.h"
#include "platform/bios_keyboard.h"
#include "sound/sound.h"

namespace {

// The completion mark: the filled face of the 8x8 font.
constexpr char kMark[] = "\x02";

}  // namespace

void check_for_high_score() {
    if (demo_mode != 0) return;
    const uint8_t place = is_record(score);
    if (place == 0) return;
    game_display->showPg(0);
    game_display->cls(0, 0);
    game_display->setPalette();
    auto* prompt = new prompt_box;
    // The name comes back in an array this function owns and must free; a null one is saved as an
    // empty name. tmp holds the copy, so the array can go before the score is saved.
    char* name = prompt->init("You're in the top 10!", 8);
    std::snprintf(tmp, sizeof tmp, "%s", name != nullptr ? name : "");
    delete[] name;
    save_new_score(place, score, tmp, game_finished);
    log_event("high_score", {{"place", place}, {"name", 0, tmp}, {"score", static_cast<long>(score)}});
    delete prompt;
}

void show_all_scores() {
    game_snd_manager->play_song("title.cmf");
    game_display->blankPalette();
    game_display->showPg(0);
    game_display->cls(0, 0);
    show_picture("pic_hs.pcx", 0, 0);
    // Page 1 is blanked now because the closing scroll moves onto it, carrying the table off the
    // top.
    game_display->cls(0, 1);
    for (uint8_t i = 0; i < 10; ++i) {
        const auto y = static_cast<int16_t>(50 + 10 * i);
        const uint8_t color = i == 0 ? 16 : 32;
        if (return_element(i, 3) != nullptr) text_xy(50, y, kMark, color, 31, 1, 0);
        std::snprintf(tmp2, sizeof tmp2, "%u.", static_cast<unsigned>(i + 1));
        text_xy(70, y, tmp2, color, 31, 1, 0);
        text_xy(120, y, return_element(i, 2), color, 31, 1, 0);
        text_xy(200, y, return_element(i, 1), color, 31, 1, 0);
    }
    std::snprintf(tmp, sizeof tmp, "Your score was: %lu", static_cast<unsigned long>(score));
    text_xy(60, 170, tmp, 56, 31, 1, 0);
    text_xy(30, 190, "\x02 - indicates game completion.", 32, 31, 1, 0);
    game_display->fadeUp();
    for (int i = 0; i < 600; ++i) {
        if (platform::bios_key_ready()) break;
        if (joystick_used != 0) {
            JOYSTICKUPDATE();
            if (JOYSTICKBUTTON(0) != 0) break;
        }
        pause(1, 0);
    }
    game_display->scrollUp(0, 1, 2);
}
