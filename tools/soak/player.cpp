// The soak's player: random keys by phase (the menu, play, the name prompt
// and the top ten), pressed and released once a tick from the headless
// clock's pull of the sound, and the check that the game gets somewhere.
#include "soak.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/globals.h"
#include "kit/audio_kit.h"
#include "kit/sound_kit.h"
#include "platform/bios_keyboard.h"
#include "platform/platform.h"

namespace soak {

namespace {

// The menu's last line, Quit: the cursor's y there (66 + 16 * 5).
constexpr int kQuitCursorY = 146;
// A room (or a screen) that changes nothing for this long is stuck.
constexpr long kNoProgressTicks = 300000;
// Past the last tick the game in hand is ended (Esc); if that takes longer
// than this, the run is cut off where it stands.
constexpr long kWindDownTicks = 30000;

struct held_key {
    uint8_t code;
    long release_at;
};

phase now = phase::start;
long phase_since = 0;
long last_progress = 0;
std::vector<held_key> held;
long next_press = 0;
long last_release = 0;

bool extended(uint8_t code) { return code == kUp || code == kDown || code == kLeft || code == kRight; }

void send(uint8_t code, bool down) {
    if (extended(code)) platform::keyboard_interrupt(0xE0);
    platform::keyboard_interrupt(static_cast<uint8_t>(down ? code : code | 0x80));
}

bool is_held(uint8_t code) {
    return std::any_of(held.begin(), held.end(), [code](const held_key& k) { return k.code == code; });
}

void press(uint8_t code, long ticks) {
    if (is_held(code)) return;
    send(code, true);
    held.push_back({code, current_tick + ticks});
}

void release_due(long tick) {
    for (auto it = held.begin(); it != held.end();) {
        if (it->release_at <= tick) {
            send(it->code, false);
            last_release = tick;
            it = held.erase(it);
        } else {
            ++it;
        }
    }
}

// The menu: one key at a time, never Esc (it quits the program there) and
// never Enter or Space on Quit. Left to itself for a while it plays its demo.
void title_keys(long tick) {
    if (tick < title_idle_until || !held.empty() || tick < next_press) return;
    // The menu moves its cursor in the tick the arrow goes up, after this
    // hook has run: the cursor read before then is the old line.
    if (tick < last_release + 3) return;
    next_press = tick + rand_in(3, 40);
    const bool on_quit = cursor_y == kQuitCursorY;
    const int selection = (cursor_y - 66) / 16;
    // After a while in the menu and its pages, head for a game.
    const bool want_game = winding_down || tick - phase_since > 3000;
    const long r = rand_in(0, 99);
    uint8_t key;
    if (want_game && r < 50) {
        key = selection <= 1 ? (on_quit ? kUp : kEnter) : kUp;
    } else if (r < 35) {
        key = kDown;
    } else if (r < 50) {
        key = kUp;
    } else if (r < 75) {
        key = on_quit ? kUp : (chance(0.5) ? kEnter : kSpace);
    } else {
        key = kLetters[rand_in(0, 25)];
    }
    if ((key == kEnter || key == kSpace) && on_quit) key = kUp;
    press(key, rand_in(2, 6));
}

// Play: runs, fire and jumps most of all; in debug games the developer keys
// now and then (never F10).
void play_keys(long tick) {
    if (winding_down) {
        if (held.empty()) press(kEsc, 3);
        return;
    }
    if (demo_mode != 0) {
        // The demo plays until any key: leave it a while first.
        if (tick >= demo_key_at && held.empty()) press(chance(0.1) ? kEsc : kSpace, 3);
        return;
    }
    if (game_mode == mode::god && god_mode == 0 && ego != nullptr && tick - phase_since < 400 &&
        !is_held(digit(5))) {
        press(digit(5), 2);
    }
    if (chance(0.04)) press(chance(0.5) ? kLeft : kRight, rand_in(5, 60));
    if (chance(0.15)) press(kSpace, rand_in(1, 4));
    if (chance(0.025)) press(chance(0.4) ? kAlt : chance(0.5) ? kCtrl : kUp, rand_in(2, 20));
    if (chance(0.01)) press(kDown, rand_in(5, 40));
    if (chance(1.0 / 5000)) press(kS, 2);
    if (chance(1.0 / 3000)) press(kLetters[rand_in(0, 25)], 3);
    if (chance(game_mode == mode::real ? 1.0 / 25000 : 1.0 / 40000)) press(kEsc, 3);
    if (debug_mode == 0) return;
    // Z wins the room; the boss gets longer, to be shot at.
    if (chance(boss_round != 0 ? 1.0 / 6000 : 1.0 / 1500)) press(kZ, 2);
    if (chance(1.0 / 12000)) press(digit(static_cast<int>(rand_in(1, 2))), 2);
    if (chance(1.0 / 15000)) press(digit(static_cast<int>(rand_in(3, 4))), 2);
    if (chance(1.0 / 30000)) press(kC, 2);
    if (chance(1.0 / 40000)) press(digit(6), 2);
    if (chance(1.0 / 25000)) {
        const int d[] = {7, 8, 9, 0};
        press(digit(d[rand_in(0, 3)]), 2);
    }
}

// The name prompt and the top ten: letters, a Backspace, then Enter; any
// key or time ends the table.
void scores_keys(long tick) {
    if (!held.empty() || tick < next_press) return;
    next_press = tick + rand_in(5, 60);
    const long r = rand_in(0, 99);
    uint8_t key = r < 60 ? kLetters[rand_in(0, 25)] : r < 70 ? kBackspace : r < 97 ? kEnter : kEsc;
    press(key, rand_in(2, 5));
}

void check_progress(long tick) {
    static int last_round = -1, last_men = -1, last_boss = -1;
    if (game_round != last_round || men != last_men || boss_round != last_boss) {
        last_round = game_round;
        last_men = men;
        last_boss = boss_round;
        last_progress = tick;
    }
    if (tick - last_progress > kNoProgressTicks && tick - phase_since > kNoProgressTicks) {
        fail("no progress for " + std::to_string(kNoProgressTicks) + " ticks (phase " +
             std::to_string(static_cast<int>(now)) + ", round " + std::to_string(game_round) + ")");
        std::_Exit(1);
    }
}

// Once a tick, from the headless clock's pull of the sound output (which
// also pulls while the game waits inside a tick).
void on_tick() {
    static long last_tick = -1;
    const long tick = platform::tick_count();
    if (tick == last_tick) return;
    last_tick = tick;
    current_tick = tick;
    if (tick >= opt.ticks) winding_down = true;
    if (tick >= opt.ticks + kWindDownTicks) throw cut_off{};
    release_due(tick);
    switch (now) {
        case phase::title: title_keys(tick); break;
        case phase::play: play_keys(tick); break;
        case phase::scores: scores_keys(tick); break;
        case phase::start: break;
    }
    check_progress(tick);
}

}  // namespace

long demo_key_at = 0;
long title_idle_until = 0;
bool winding_down = false;

void release_all() {
    for (const held_key& k : held) send(k.code, false);
    held.clear();
}

void pull_and_tick(int16_t* stereo, int frames) {
    if (auto* kit = dynamic_cast<audio_kit*>(&the_sound_kit())) {
        kit->mix(stereo, frames);
    } else {
        std::fill(stereo, stereo + 2 * frames, int16_t{0});
    }
    on_tick();
}

void enter(phase p) {
    now = p;
    phase_since = current_tick;
    last_progress = current_tick;
    next_press = current_tick + rand_in(5, 30);
}

}  // namespace soak
