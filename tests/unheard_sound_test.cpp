// Sound that nobody hears: headless without --wav the FM chips make no
// samples, and the game must not be able to tell. Its songs and effects
// run on, and everything it reads back (is the digitised effect still
// playing) comes out the same, tick by tick, as when the sound is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/globals.h"
#include "kit/audio_kit.h"
#include "persist/script.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "support/archive_writer.h"
#include "support/game_stage.h"
#include "support/run_game.h"
#include "support/script_keys.h"

namespace {

// Two real kits side by side, one heard and one not: every call the game
// makes goes to both, and what each answers is written down as it changes.
class tee_kit final : public sound_kit {
public:
    tee_kit() {
        heard.set_heard(true);
        unheard.set_heard(false);
    }

    audio_kit heard{true};
    audio_kit unheard{true};
    std::vector<std::string> heard_answers;
    std::vector<std::string> unheard_answers;
    int songs = 0;
    int notes = 0;
    int effects = 0;
    long loud_frames = 0;      // of the heard output
    long unheard_samples = 0;  // of the unheard output that aren't silence

    int dsp_reset() override { return answer("dsp_reset", &sound_kit::dsp_reset); }
    void dsp_close() override { both([](sound_kit& k) { k.dsp_close(); }); }
    void voc_hook_setting(int setting) override {
        both([=](sound_kit& k) { k.voc_hook_setting(setting); });
    }
    int load_ibk(const char* name) override {
        return answer("load_ibk", [=](sound_kit& k) { return k.load_ibk(name); });
    }
    void set_fm_volume(int left, int right) override {
        both([=](sound_kit& k) { k.set_fm_volume(left, right); });
    }
    void set_voc_volume(int left, int right) override {
        both([=](sound_kit& k) { k.set_voc_volume(left, right); });
    }
    int play_voc_block(const uint8_t* block) override {
        ++effects;
        return answer("play_voc_block", [=](sound_kit& k) { return k.play_voc_block(block); });
    }
    int voc_playing() override { return answer("voc_playing", &sound_kit::voc_playing); }
    void stop_voc() override { both([](sound_kit& k) { k.stop_voc(); }); }
    int play_voc_file(const char* name) override {
        ++effects;
        return answer("play_voc_file", [=](sound_kit& k) { return k.play_voc_file(name); });
    }
    void play_cmf_block(const uint8_t* block) override {
        ++songs;
        both([=](sound_kit& k) { k.play_cmf_block(block); });
    }
    void stop_sequence() override { both([](sound_kit& k) { k.stop_sequence(); }); }
    void continue_sequence() override { both([](sound_kit& k) { k.continue_sequence(); }); }
    void forget_block(const uint8_t* block) override {
        both([=](sound_kit& k) { k.forget_block(block); });
    }
    void go_note(int channel, int note, int velocity) override {
        ++notes;
        both([=](sound_kit& k) { k.go_note(channel, note, velocity); });
    }
    void stop_note(int channel, int note) override {
        both([=](sound_kit& k) { k.stop_note(channel, note); });
    }

    // What the frame clock pulls: the two mixes, one after the other.
    void mix(int16_t* stereo, int frames) {
        heard.mix(stereo, frames);
        for (int i = 0; i < frames; ++i) loud_frames += stereo[2 * i] != 0 ? 1 : 0;
        scratch_.resize(static_cast<size_t>(2 * frames));
        unheard.mix(scratch_.data(), frames);
        unheard_samples +=
            std::count_if(scratch_.begin(), scratch_.end(), [](int16_t s) { return s != 0; });
    }

private:
    template <typename F>
    void both(F call) {
        call(heard);
        call(unheard);
    }
    template <typename F>
    int answer(const char* what, F call) {
        const int a = std::invoke(call, static_cast<sound_kit&>(heard));
        note_answer(&heard_answers, what, a);
        note_answer(&unheard_answers, what, std::invoke(call, static_cast<sound_kit&>(unheard)));
        return a;
    }
    // A poll that answers as the last one did adds nothing.
    static void note_answer(std::vector<std::string>* answers, const char* what, int value) {
        const std::string line = std::string(what) + " " + std::to_string(value);
        const std::string at = std::to_string(platform::tick_count()) + ": " + line;
        if (!answers->empty()) {
            const std::string& last = answers->back();
            if (last.substr(last.find(": ") + 2) == line) return;
        }
        answers->push_back(at);
    }

    std::vector<int16_t> scratch_;
};

tee_kit* pulled = nullptr;
void pull_both(int16_t* stereo, int frames) { pulled->mix(stereo, frames); }

class UnheardSound : public GameStage {
protected:
    void SetUp() override {
        GameStage::SetUp();
        // The sound manager again, on the two real kits: the bank, the
        // levels and the effects all reach them.
        delete game_snd_manager;
        set_sound_kit(&tee);
        game_snd_manager = new snd_manager(BRAMBLEJACK_DATA_FILE);
        define_sounds();
        pulled = &tee;
        platform::open_audio(pull_both);
    }
    void TearDown() override {
        platform::close_audio();
        GameStage::TearDown();
        pulled = nullptr;
    }

    tee_kit tee;
};

}  // namespace

TEST_F(UnheardSound, TheGameReadsTheSameSoundStateWhetherHeardOrNot) {
    // The title's song; its demo of Round 1 (the round's song, balls
    // split, power-ups with their FM notes); then a game with nobody at the
    // keys, played as a player plays it (fades, deaths with their voices
    // waited for) to its end.
    game_snd_manager->play_song("title.cmf");
    for (int t = 0; t < 300; ++t) platform::wait_tick();
    load_all_scripts();
    begin(0, false);
    demo_mode = 1;
    play_script();
    for (int f = 0; f < 6000 && stop_game == 0; ++f) frame();
    demo_mode = 0;
    stop_script();
    begin(0, false);
    for (int f = 0; f < 6000 && stop_game == 0; ++f) frame();
    const auto deaths = events("kill_ego");
    ASSERT_FALSE(deaths.empty());
    ASSERT_EQ(field(deaths.back(), "game_over"), 1) << "the game didn't end";

    EXPECT_EQ(tee.heard_answers, tee.unheard_answers);
    // It was a game worth hearing: songs, FM notes, digitised effects that
    // were waited for to their end.
    EXPECT_GE(tee.songs, 2);
    EXPECT_GT(tee.notes, 10);
    EXPECT_GE(tee.effects, 3);
    long ended = 0;
    for (const auto& a : tee.heard_answers) ended += a.ends_with("voc_playing 0") ? 1 : 0;
    EXPECT_GE(ended, 3);
    EXPECT_GT(events("split_ball").size(), 0u);
    // The heard kit sounded all along; the unheard one made nothing.
    EXPECT_GT(tee.loud_frames, platform::tick_count() * platform::kAudioFramesPerTick / 2);
    EXPECT_EQ(tee.unheard_samples, 0);
}

namespace {

// A whole session in the real binary, with and without --wav: the title
// with its song, a game from the menu (Round 1 won by its demo script,
// Round 2 with its own song lost) and the top ten after it.
class UnheardSession : public ::testing::Test {
protected:
    static constexpr long kFrames = 3200;

    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The menu's first line, then Round 1 played by its demo script (the
    // game's first frame is always the same), then nobody at the keys.
    static constexpr long kFirstFrame = 450;
    static std::string keys() { return "300 tap Enter\n" + round_script_keys(1, kFirstFrame); }

    // Runs the session in its own directory; the shots every 250 ticks.
    game_run play(const std::string& name, bool wav) {
        const std::string run = dir + "/" + name;
        std::filesystem::create_directory(run);
        write_raw(run + "/keys.txt", keys());
        std::vector<std::string> args = {"--headless", "--data", BRAMBLEJACK_DATA_FILE, "--input",
                                         "keys.txt", "--frames", std::to_string(kFrames), "--log",
                                         "run.log"};
        for (long t = 100; t < kFrames; t += 250) {
            args.push_back("--shot");
            args.push_back(std::to_string(t) + ":" + std::to_string(t) + ".png");
        }
        if (wav) {
            args.push_back("--wav");
            args.push_back("run.wav");
        }
        return run_game(args, run);
    }

    std::string dir;
};

}  // namespace

TEST_F(UnheardSession, TheLogAndTheScreensAreTheSameWithAndWithoutTheWavFile) {
    const game_run heard = play("heard", true);
    const game_run unheard = play("unheard", false);
    ASSERT_EQ(heard.status, 0) << heard.err;
    ASSERT_EQ(unheard.status, 0) << unheard.err;

    const std::string log = read_file(dir + "/heard/run.log");
    const std::string first =
        "{\"tick\":" + std::to_string(kFirstFrame) + ",\"event\":\"start_room\"";
    ASSERT_EQ(log.rfind(first, 0), 0u) << "the keys are for a game from tick " << kFirstFrame;
    EXPECT_EQ(read_file(dir + "/unheard/run.log"), log);
    for (const char* event : {"\"start_room\"", "\"pup\"", "\"kill_ego\"", "\"game_end\""}) {
        EXPECT_NE(log.find(event), std::string::npos) << event << " missing from\n" << log;
    }
    for (long t = 100; t < kFrames; t += 250) {
        const std::string shot = "/" + std::to_string(t) + ".png";
        const std::string picture = read_file(dir + "/heard" + shot);
        ASSERT_FALSE(picture.empty()) << shot;
        EXPECT_TRUE(read_file(dir + "/unheard" + shot) == picture) << shot << " differs";
    }

    // The heard run was heard: every tick written, and most of it sound.
    const std::string wav = read_file(dir + "/heard/run.wav");
    ASSERT_EQ(wav.size(), 44u + static_cast<size_t>(kFrames) * platform::kAudioFramesPerTick * 4);
    long loud = 0;
    for (size_t i = 44; i + 1 < wav.size(); i += 4) loud += wav[i] != 0 || wav[i + 1] != 0 ? 1 : 0;
    EXPECT_GT(loud, kFrames * platform::kAudioFramesPerTick / 2);
    EXPECT_FALSE(std::filesystem::exists(dir + "/unheard/run.wav"));
}
