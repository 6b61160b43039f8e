/*
 * Runs the setup screen as a polling loop on page 0 that changes the global joystick and sound
 * settings at once. A change redraws the whole screen, which also refreshes the On and Off words.
 * It returns when Enter, Space or Esc has been pressed and let go, so that the menu doesn't take
 * the same press as its own.
 */
#include "front/setup.h"

#include <cstdint>

#include "engine/key.h"
#include "engine/text.h"
#include "engine/utils.h"
#include "engine/vga.h"
#include "game/globals.h"
#include "kit/worx.h"
#include "modex/modex.h"
#include "sound/sound.h"

namespace {

constexpr uint8_t kEsc = 1, kEnter = 28, kSpace = 57, kJ = 36, kS = 31;

bool down(uint8_t scan) { return gr_keys[scan] != 0; }

void wait_release(uint8_t scan) {
    while (down(scan)) wait_retrace();
}

// The wait at the end is for the Enter or Space that chose this screen; with the key still down,
// the loop in game_setup would end at once.
void draw_setup() {
    game_display->cls(1, 0);
    text_xy(110, 10, "Game setup:", 64, 31, 1, 0);
    text_xy(90, 50, "[J]oystick", 64, 31, 1, 0);
    text_xy(90, 60, "[S]ound", 64, 31, 1, 0);
    text_xy(200, 50, joystick_used != 0 ? "On" : "Off", 32, 31, 1, 0);
    text_xy(200, 60, sound_on != 0 ? "On" : "Off", 32, 31, 1, 0);
    text_xy(30, 120, "To calibrate joystick, center and", 64, 31, 1, 0);
    text_xy(30, 130, "  press fire button at anytime.", 64, 31, 1, 0);
    text_xy(60, 190, "Press <ENTER> to continue", 100, 29, 1, 0);
    game_display->showPg(0);
    while (down(kEnter) || down(kSpace)) wait_retrace();
}

}  // namespace

void game_setup() {
    draw_setup();
    while (!down(kEnter) && !down(kSpace) && !down(kEsc)) {
        JOYSTICKUPDATE();
        if (JOYSTICKBUTTON(0) != 0) {
            // Calibration counts on release, so one press is taken once, and it also turns the
            // joystick on.
            do {
                wait_retrace();
                JOYSTICKUPDATE();
            } while (JOYSTICKBUTTON(0) != 0);
            beep();
            joystick_used = 1;
            joy_calibrated = 1;
            draw_setup();
        } else if (down(kJ)) {
            if (joy_calibrated == 0) {
                text_xy(30, 150, "You must calibrate joystick first.", 32, 31, 1, 0);
                wait_release(kJ);
            } else {
                joystick_used = joystick_used != 0 ? 0 : 1;
                // Without this wait a held key would flip the setting again on the next frame.
                wait_release(kJ);
                draw_setup();
            }
        }
        if (down(kS)) {
            game_snd_manager->toggle_sound();
            wait_release(kS);
            draw_setup();
        }
        // A frame a pass: the keys come with the frame clock.
        wait_retrace();
    }
    while (down(kEnter) || down(kSpace) || down(kEsc)) wait_retrace();
}
