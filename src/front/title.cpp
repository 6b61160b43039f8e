/*
 * Runs the menu that stands between games and returns once a game, a practice game or the demo has
 * been chosen. The title picture and its cursor live on page 3, the instruction pages on 2 and 1,
 * and page 0 serves the about and setup screens. Keys are polled as held states, so a press often
 * has to be followed by a wait for its release. The choice leaves through demo_mode and
 * practice_mode; cursor_x, cursor_y and cursor_underbits carry the cursor from one update to the
 * next.
 */
#include "front/title.h"

#include "engine/key.h"
#include "engine/loop.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "front/about.h"
#include "front/instructions.h"
#include "front/setup.h"
#include "game/globals.h"
#include "engine/pic.h"
#include "game/quit.h"
#include "modex/modex.h"
#include "sound/sound.h"

namespace {

constexpr uint8_t kEsc = 1, kEnter = 28, kSpace = 57, kUp = 72, kDown = 80;
constexpr int kIdleFrames = 1200;
constexpr int kDemo = 6;

bool down(uint8_t scan) { return gr_keys[scan] != 0; }

void wait_released(uint8_t a, uint8_t b) {
    while (down(a) || down(b)) wait_retrace();
}

void save_under_cursor() {
    const int w = cursor_w;
    const int h = cursor_h;
    // The saved area is 1000 bytes: a larger cursor keeps to it.
    if (w <= 0 || h <= 0 || w * h > static_cast<int>(sizeof cursor_underbits)) return;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            cursor_underbits[y * w + x] = static_cast<uint8_t>(
                READPIXELX(static_cast<int16_t>(cursor_x + x), static_cast<int16_t>(cursor_y + y),
                           page_offsets[3]));
        }
    }
}

void wait_in_menu() { pause(1, 1); }

// Enter goes from the first page to the second and from there back to the
// title; Esc goes back at once.
void instruction_pages() {
    game_display->scrollDown(3, 2, 2);
    uint8_t shown = 2;
    for (;;) {
        if (down(kEsc)) {
            // Esc must be up again before the return, since in the menu it quits the program.
            game_display->showPg(3);
            while (down(kEsc)) wait_retrace();
            return;
        }
        if (down(kEnter) || down(kSpace)) {
            if (shown == 1) {
                game_display->showPg(3);
                wait_released(kEnter, kSpace);
                return;
            }
            game_display->scrollDown(shown, static_cast<uint8_t>(shown - 1), 2);
            // Time to let go of the key. There is no wait for the release here, so a key held past
            // this pause also leaves page 1.
            pause(30, 0);
            --shown;
        }
        wait_retrace();
    }
}

}  // namespace

// Puts back the pixels under the old cursor, moves it, saves what is under the new place and draws
// there, in that order; saving after drawing would store the cursor itself. The first call needs a
// save at the starting place, which start_title_loop makes.
void update_menu_cursor(int selection) {
    const int w = cursor_w;
    const int h = cursor_h;
    if (w > 0 && h > 0 && w * h <= static_cast<int>(sizeof cursor_underbits)) {
        COPYSYSTEMTOSCREENX(0, 0, cursor_w, cursor_h, cursor_x, cursor_y, cursor_underbits,
                            page_offsets[3], cursor_w, 320);
    }
    cursor_x = 61;
    cursor_y = static_cast<int16_t>(66 + 16 * selection);
    save_under_cursor();
    if (cursor != nullptr && cursor->cels[0] != nullptr) {
        COPYSYSTEMTOSCREENMASKEDX(0, 0, cursor_w, cursor_h, cursor_x, cursor_y,
                                  cursor->cels[0]->sprite_data, page_offsets[3], 320, 320);
    }
}

void start_title_loop() {
    if (game_snd_manager->song_playing() == 0) game_snd_manager->play_song("title.cmf");
    demo_mode = 1;
    for (uint8_t p = 0; p < 4; ++p) game_display->cls(0, p);
    game_display->showPg(0);
    show_picture("p_title2.pcx", 3, 1);
    game_display->showPg(3);
    // Drawn after the clearing above, which would wipe these pages, and while page 3 is on show.
    draw_instructions();
    game_display->add_cycle(192, 239, 2);
    game_display->start_cycling();

    // Escape that ended the game may still be down; on the menu it would
    // quit the program at once. The player has to let go first.
    while (down(kEsc)) wait_in_menu();

    int selection = 0;
    cursor_x = 61;
    cursor_y = 66;
    save_under_cursor();
    update_menu_cursor(0);

    for (;;) {
        int idle = 0;
        while (!down(kEnter) && !down(kSpace)) {
            wait_in_menu();
            if (down(kDown)) {
                idle = 0;
                selection = selection == 5 ? 0 : selection + 1;
                while (down(kDown)) wait_in_menu();
                game_snd_manager->play_sound("ball_split");
            }
            if (down(kUp)) {
                idle = 0;
                selection = selection == 0 ? 5 : selection - 1;
                while (down(kUp)) wait_in_menu();
                game_snd_manager->play_sound("ball_split");
            }
            if (down(kEsc)) quit_game();
            // The pass that finds 1200 here is the 1201st without a key, since idle is tested
            // before it grows.
            if (idle == kIdleFrames) {
                demo_mode = 1;
                selection = kDemo;
                break;
            }
            ++idle;
            update_menu_cursor(selection);
        }

        switch (selection) {
            case 0:
            case 1:
                game_display->fadeDown();
                demo_mode = 0;
                practice_mode = selection == 1 ? 1 : 0;
                break;
            case 2:
                instruction_pages();
                // This continue belongs to the outer loop: the menu runs on with the same
                // selection and a fresh idle count, while a break leads to the exit below the
                // switch.
                continue;
            case 3:
                show_about();
                game_display->showPg(3);
                game_display->fadeUp();
                // A key still down would skip the waiting loop and choose this entry again.
                wait_released(kEnter, kSpace);
                continue;
            case 4:
                game_setup();
                game_display->showPg(3);
                wait_released(kEnter, kSpace);
                continue;
            case 5:
                quit_game();
            case kDemo:
                break;
            default:
                terminate("Error in menu choice.");
        }
        break;
    }
    for (uint8_t p = 0; p < 4; ++p) game_display->cls(0, p);
}
