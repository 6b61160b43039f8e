/*
 * Sets up the game's global state for each test, drives it a frame at a time through the key
 * table, and reads results back from the cast and the event log. SetUp builds the sound manager,
 * cast, preloads and display that begin and frame rely on, so a test calls begin before it plays
 * frames. TearDown takes the same globals down again, so that the next test starts afresh.
 */
#include "support/game_stage.h"

#include <filesystem>
#include <fstream>

#include "engine/cast.h"
#include "engine/key.h"
#include "engine/loop.h"
#include "engine/vga.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "kit/archive.h"
#include "persist/script.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "support/archive_writer.h"

// Finds the effect's name by comparing the block's address with those the sound manager holds, and
// records "?" if none matches. It also arms the countdown in voc_playing: with effect_frames at 2,
// the polls return 2, 1 and then 0.
int effect_kit::play_voc_block(const uint8_t* block) {
    std::string name = "?";
    if (game_snd_manager != nullptr) {
        for (const voc& v : game_snd_manager->all_voc) {
            if (v.voc_file == block && v.voc_name != nullptr) name = v.voc_name;
        }
    }
    effects.push_back(name);
    polls_left = effect_frames;
    return 0;
}

void GameStage::SetUp() {
    dir = make_temp_dir();
    platform::config cfg;
    cfg.headless = true;
    cfg.data_file = BRAMBLEJACK_DATA_FILE;
    cfg.log_file = dir + "/run.log";
    platform::start(cfg, nullptr);
    set_sound_kit(&kit);
    sound_on = 1;

    game_snd_manager = new snd_manager(BRAMBLEJACK_DATA_FILE);
    define_sounds();
    new cast;  // becomes game_cast
    the_preloads = new preloads;
    // The display can't be closed (that ends the process): one for all.
    static VGADisplay* display = nullptr;
    // The static pointer outlives the fixture, so later tests reuse the display; one already made
    // elsewhere in the process is adopted.
    if (display == nullptr) display = game_display != nullptr ? game_display : new VGADisplay;
    game_display = display;
    connect_display_to_platform();
    for (auto& k : gr_keys) k = 0;
    stop_script();
    debug_mode = demo_mode = practice_mode = joystick_used = 0;
    high_score = 0;
    last_death_voc = 0;
    space_bar_been_up = alt_been_up = 1;
    displayed_page = 0;
}

void GameStage::TearDown() {
    stop_all();
    the_preloads->reset_fast_loops();
    delete game_cast;
    delete the_preloads;
    the_preloads = nullptr;
    delete game_snd_manager;
    game_snd_manager = nullptr;
    close_resource();
    // The kit is a member of the fixture, so it must be detached before the fixture is destroyed.
    set_sound_kit(nullptr);
    for (auto& k : gr_keys) k = 0;
    debug_mode = demo_mode = practice_mode = joystick_used = 0;
    platform::config quiet;
    quiet.headless = true;
    // The log lies inside dir, so it is closed before the directory is removed.
    platform::start(quiet, nullptr);  // closes the log
    std::filesystem::remove_all(dir);
}

void GameStage::begin(uint8_t round, bool debug) {
    debug_mode = debug ? 1 : 0;
    // As after a game: nothing of the last one is left.
    stop_all();
    the_preloads->reset_fast_loops();
    start_game();
    // Set after start_game and before start_room, so the room starts with the round the test asked
    // for, counted from 0.
    game_round = round;
    start_room(1);
}

void GameStage::frame(int n) {
    for (int i = 0; i < n; ++i) play_frame();
}

void GameStage::hold(uint8_t scan) { gr_keys[scan] = 1; }
void GameStage::release(uint8_t scan) { gr_keys[scan] = 0; }

void GameStage::tap(uint8_t scan) {
    hold(scan);
    frame();
    release(scan);
    frame();
}

std::vector<actor*> GameStage::actors(uint8_t type) const {
    std::vector<actor*> out;
    for (int i = 0; i < game_cast->size; ++i) {
        actor* a = game_cast->the_actors[i];
        if (a->type == type && !a->has(sig_deleting)) out.push_back(a);
    }
    return out;
}

void GameStage::clear_balls() {
    // The balls are only marked here and stay in the cast. The loop walks the copy that actors
    // returns, and later calls to actors leave them out.
    for (actor* b : actors(1)) b->set(sig_deleting);
    ball_count = 0;
}

std::vector<std::string> GameStage::events(const std::string& name) const {
    std::ifstream log(dir + "/run.log");
    std::vector<std::string> out;
    // The closing quote is part of the tag, so a name doesn't match a longer one that begins with
    // it.
    const std::string tag = "\"event\":\"" + name + "\"";
    for (std::string line; std::getline(log, line);) {
        if (line.find(tag) != std::string::npos) out.push_back(line);
    }
    return out;
}

// Takes the first match of the name and reads the number after the colon: "score":120, gives 120.
// A missing field gives -999999; a value that isn't a number makes std::stol throw.
long GameStage::field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return -999999;
    return std::stol(line.substr(at + key.size()));
}
