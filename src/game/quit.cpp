/*
 * Ends the program: releases the keyboard, silences the sound, returns to text mode, prints the
 * exit text and exits with status 0.
 */
#include "game/quit.h"

#include <cstdlib>
#include <string>

#include "engine/key.h"
#include "kit/archive.h"
#include "kit/worx.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"
#include "sound/sound.h"

void quit_game() {
    gr_end_kbd_grab();
    if (game_snd_manager != nullptr) game_snd_manager->reset();
    platform::bios_flush_buffer();
    platform::text_mode();

    // The closing screen: yellow on light blue, as the text screen shows it.
    const bool colour = platform::stdout_is_terminal();
    if (OPENELEMENT("t_exit.txt") == -1) {
        platform::console_write("Error -- can't find file.\n");
    } else {
        char line[81];
        while (ELEMENTGETS(line, 80) != nullptr) {
            std::string text = line;
            bool newline = false;
            // Line ends come off first so that the colour reset precedes the newline; otherwise
            // the background could run on into the next row. A line cut short by the buffer has no
            // newline and gets none, so its rest joins on.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                newline = newline || text.back() == '\n';
                text.pop_back();
            }
            std::string out = colour ? "\x1b[93;104m" + text + "\x1b[0m" : text;
            if (newline) out += "\n";
            platform::console_write(out.c_str());
        }
    }
    if (game_snd_manager != nullptr) game_snd_manager->close();
    std::exit(0);
}
