// The sound manager against a kit that records what it is asked to do:
// which sound is heard, how pitches move frame by frame on the speaker and
// on the card, digitised effects, the song, and every fatal stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/utils.h"
#include "kit/archive.h"
#include "kit/sound_kit.h"
#include "kit/worx.h"
#include "modex/modex.h"
#include "sound/sound.h"
#include "support/archive_writer.h"
#include "support/fatal.h"

namespace {

using calls_t = std::vector<std::string>;

// The order is the one define_sounds loads them in, and tests rely on it: slots are compared index
// by index after loading, and blocks are expected back in the same order from reset_storage. The
// archive in start is built from this list too.
const char* const kEffects[16] = {"boom2",  "boing",  "plunk",  "drum",   "poink", "gameover",
                                  "riff1-2", "riff2", "bounc",  "dunt!",  "laugh3", "heart",
                                  "death1", "death2", "death3", "death4"};

// Every test element holds its own name, NUL-terminated, so the kit can say
// which block it was handed.
std::string block_text(const uint8_t* block) {
    // A null block gets a name of its own because a song missing from the archive is still handed
    // to the kit, as "play_cmf_block null". Any other block must end in a NUL, or this reads past
    // it.
    return block == nullptr ? "null" : reinterpret_cast<const char*>(block);
}

// Stands in for the card. Calls are kept as lines of text in the order they came, so a test can
// compare the order as well as the arguments. The answers are plain fields, which a test sets
// before the manager asks.
class recording_kit final : public sound_kit {
public:
    int card = -1;        // what dsp_reset answers: 0 a card, -1 none
    int playing = 0;      // what voc_playing answers
    int play_result = 0;  // what play_voc_block answers
    calls_t calls;

    int dsp_reset() override {
        calls.push_back("dsp_reset");
        return card;
    }
    void dsp_close() override { calls.push_back("dsp_close"); }
    void voc_hook_setting(int setting) override {
        calls.push_back("voc_hook_setting " + std::to_string(setting));
    }
    int load_ibk(const char* name) override {
        calls.push_back(std::string("load_ibk ") + name);
        return 0;
    }
    void set_fm_volume(int left, int right) override {
        calls.push_back("set_fm_volume " + std::to_string(left) + " " + std::to_string(right));
    }
    void set_voc_volume(int left, int right) override {
        calls.push_back("set_voc_volume " + std::to_string(left) + " " + std::to_string(right));
    }
    // The call is recorded even when the answer is a refusal. An answer of -1 is what makes
    // play_voc stop with "Error playing VOC block!".
    int play_voc_block(const uint8_t* block) override {
        calls.push_back("play_voc_block " + block_text(block));
        return play_result;
    }
    int voc_playing() override { return playing; }  // polled, not recorded
    void stop_voc() override { calls.push_back("stop_voc"); }
    int play_voc_file(const char* name) override {
        calls.push_back(std::string("play_voc_file ") + name);
        return 0;
    }
    void play_cmf_block(const uint8_t* block) override {
        calls.push_back("play_cmf_block " + block_text(block));
    }
    void stop_sequence() override { calls.push_back("stop_sequence"); }
    void continue_sequence() override { calls.push_back("continue_sequence"); }
    // Reads the block: under AddressSanitizer a block already released
    // stops the test here.
    void forget_block(const uint8_t* block) override {
        calls.push_back("forget_block " + block_text(block));
    }
    // The note is stored apart from the record, so heard can read it without emptying calls and a
    // test can still check the exact calls afterwards.
    void go_note(int channel, int note, int velocity) override {
        calls.push_back("go_note " + std::to_string(channel) + " " + std::to_string(note) + " " +
                        std::to_string(velocity));
        last_note = note;
    }
    void stop_note(int channel, int note) override {
        calls.push_back("stop_note " + std::to_string(channel) + " " + std::to_string(note));
    }

    int last_note = 0;  // note number of the last go_note

    // Hands over the record and leaves it empty, so an expectation covers just what was asked
    // since the last take or clear.
    calls_t take() {
        calls_t out;
        out.swap(calls);
        return out;
    }
};

// The retrace hook is a plain function: it counts frames and, at a chosen
// frame, lets the card's effect end.
int frames_waited = 0;
// 0 means no frame: count_frame adds one before it compares, so the first value it can match is 1.
int effect_ends_at = 0;
recording_kit* hooked_kit = nullptr;
std::vector<unsigned> speaker_by_frame;

// Installed as the retrace wait, so it runs inside play_now and play_voc_file. Without it a wait
// for a card effect would not end, since nothing else clears playing while those calls are busy.
// The frequency is sampled at the wait, after the manager has set it for that frame.
void count_frame() {
    ++frames_waited;
    speaker_by_frame.push_back(speaker_frequency());
    if (frames_waited == effect_ends_at && hooked_kit != nullptr) hooked_kit->playing = 0;
}

class SoundManager : public ::testing::Test {
protected:
    // Kit, flags and hook are globals shared by all tests in the program, so they are put into a
    // known state here. The kit has to be in place before a manager is built, because its
    // constructor already calls dsp_reset.
    void SetUp() override {
        dir = make_temp_dir();
        set_sound_kit(&kit);
        sound_on = 1;
        static_snd_playing = 0;
        speaker_nosound();
        frames_waited = 0;
        effect_ends_at = 0;
        speaker_by_frame.clear();
        hooked_kit = &kit;
        set_retrace_wait(count_frame);
    }

    // The manager goes first, while the kit and the archive it was built on are still there. The
    // global pointers to the kit are then cleared, because the kit is a member of this fixture and
    // they would otherwise point at a destroyed object.
    void TearDown() override {
        m.reset();
        game_snd_manager = nullptr;
        close_resource();
        set_retrace_wait(nullptr);
        hooked_kit = nullptr;
        set_sound_kit(nullptr);
        speaker_nosound();
        sound_on = 0;
        static_snd_playing = 0;
        card_present = 0;
        std::filesystem::remove_all(dir);
    }

    // A manager on an archive of the sixteen effects (but leave_out), two
    // songs and an empty effect; the kit's record starts empty.
    snd_manager& start(bool card, const char* leave_out = nullptr) {
        // The old manager and the open archive are let go before the file is written again under
        // the same name, since a test may call start several times.
        m.reset();
        close_resource();
        // Has to be set before the manager is built: the constructor decides from the answer to
        // dsp_reset whether there is a card.
        kit.card = card ? 0 : -1;
        std::vector<test_element> elements;
        for (const char* name : kEffects) {
            if (leave_out != nullptr && std::strcmp(name, leave_out) == 0) continue;
            // The explicit '\0' makes the terminator part of the stored element, which block_text
            // needs. For "boing" the element is BOING.VOC and holds six bytes.
            elements.push_back({upper(name) + ".VOC", std::string(name) + '\0'});
        }
        elements.push_back({"TITLE.CMF", std::string("title") + '\0'});
        elements.push_back({"GAME.CMF", std::string("game") + '\0'});
        elements.push_back({"EMPTY.VOC", ""});
        write_archive(dir + "/data.mbx", elements);
        testing::internal::CaptureStdout();  // "SoundBlaster detected.."
        m = std::make_unique<snd_manager>((dir + "/data.mbx").c_str());
        testing::internal::GetCapturedStdout();
        // define_sounds takes no manager, so it has to find this one through the global.
        game_snd_manager = m.get();
        kit.calls.clear();
        return *m;
    }

    // The game's table and a few of our own for the effects it doesn't use.
    snd_manager& start_with_sounds(bool card) {
        // After the name come the pitch pattern, the speaker's Hz, the length in frames, the
        // priority, the digitised effect and the card's note value, which is twice the note number
        // heard. With the game's sixteen sounds these four make twenty, as many as the table
        // takes; one more would stop the test.
        start(card);
        define_sounds();
        m->define_sound("wobble", 0, 400, 10, 2, nullptr, 100);
        m->define_sound("slide", 5, 300, 4, 2, nullptr, 100);
        m->define_sound("hold", 3, 500, 3, 2, nullptr, 120);
        m->define_sound("drop", 4, 1000, 5, 2, nullptr, 200);
        return *m;
    }

    // What sounds in each of n frames: the speaker's frequency without a
    // card (0 silent); with one, the note number started on channel 1 that
    // frame (0 none).
    std::vector<int> heard(int n) {
        // last_note is cleared before each frame, so a held tone has to be started again in every
        // frame to show up here. card_present is read anew each time, so the reading follows
        // force_pc_sound and force_sb_sound.
        std::vector<int> out;
        for (int k = 0; k < n; ++k) {
            kit.last_note = 0;
            m->doit();
            out.push_back(card_present != 0 ? kit.last_note
                                            : static_cast<int>(speaker_frequency()));
        }
        return out;
    }

    // The pointer is into the manager's table and is good until that is reset or the manager
    // replaced. A wrong name is reported with ADD_FAILURE, because the assertions that leave a
    // function can't be used in one that returns a value; the test goes on with nullptr.
    snd* sound(const char* name) {
        for (uint8_t i = 0; i < m->size; ++i) {
            if (std::strcmp(m->all_sounds[i]->name, name) == 0) return m->all_sounds[i];
        }
        ADD_FAILURE() << "no sound " << name;
        return nullptr;
    }

    static std::string upper(std::string s) {
        // The cast keeps characters above 127 from reaching toupper as negative numbers, for which
        // it is undefined.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    std::string dir;
    recording_kit kit;
    catch_fatal_stops fatal;
    // Declared after the kit, and members are destroyed in reverse order, so the manager can't
    // outlive the kit even when TearDown hasn't released it.
    std::unique_ptr<snd_manager> m;
};

// A null archive name is allowed and opens nothing. A name that can't be opened is fatal in the
// constructor itself.
TEST_F(SoundManager, StartsTheCardOnlyWhenOneAnswers) {
    kit.card = 0;
    testing::internal::CaptureStdout();
    m = std::make_unique<snd_manager>(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SoundBlaster detected..\n");
    EXPECT_EQ(card_present, 1);
    EXPECT_EQ(m->card_status, 1);
    EXPECT_EQ(kit.take(), (calls_t{"dsp_reset", "voc_hook_setting 1", "load_ibk mt32.ibk",
                                   "set_fm_volume 15 15", "set_voc_volume 15 15"}));

    kit.card = -1;
    m.reset();
    testing::internal::CaptureStdout();
    m = std::make_unique<snd_manager>(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The first manager was destroyed since the last take, so this also shows that destroying it
    // asked nothing of the kit.
    EXPECT_EQ(kit.take(), calls_t{"dsp_reset"});
    EXPECT_EQ(card_present, 0);
    EXPECT_EQ(m->card_status, 0);

    m.reset();
    EXPECT_FATAL(snd_manager((dir + "/missing.mbx").c_str()), "Error opening resource file!");
}

TEST_F(SoundManager, DefineSoundsLoadsEveryEffectInOrder) {
    start(false);
    define_sounds();
    ASSERT_EQ(m->voc_size, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_STREQ(m->all_voc[i].voc_name, kEffects[i]);
        // The block's own text is checked besides the name, so a slot with the right name but
        // another effect's data would be found.
        EXPECT_EQ(block_text(m->all_voc[i].voc_file), kEffects[i]);
    }
    std::vector<std::string> names;
    for (uint8_t i = 0; i < m->size; ++i) names.emplace_back(m->all_sounds[i]->name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "bounce", "explosion", "jmp_score", "floor_score", "slowshld", "bosshit",
                         "alien_die", "unfreez", "ball_split", "jump", "fire", "snot_fire",
                         "no_bonus", "bonus", "sweep_down", "hichirp"}));

    // The effect keeps the caller's string, not a copy.
    m->reset_storage();
    // An array of its own, so its address differs from that of the "heart" in kEffects. The
    // comparison below is between pointers, and equal text elsewhere would not pass. It is static
    // because the manager goes on holding the pointer.
    static const char mine[] = "heart";
    m->add_voc(mine);
    EXPECT_EQ(m->all_voc[0].voc_name, mine);
}

// setup has to succeed and action has to stop with message. Keeping them apart shows that the
// limit or the missing name is met at the last step and not on the way there.
struct failure_case {
    const char* what;
    bool card;
    int play_result;
    const char* leave_out;  // effect missing from the archive
    void (*setup)(snd_manager&);
    void (*action)(snd_manager&);
    const char* message;
};

void nothing(snd_manager&) {}
// Defining a sound with an effect that was never loaded is accepted. The stop comes when it is
// played with a card present.
void unloaded_effect(snd_manager& m) { m.define_sound("ding", 3, 500, 5, 5, "ding", 100); }
// Fills the table exactly, so the twentieth must still be accepted. The same name is used
// throughout: duplicates are not refused and take a slot each.
void twenty_sounds(snd_manager& m) {
    for (int i = 0; i < 20; ++i) m.define_sound("tone", 3, 500, 5, 5, nullptr, 100);
}
void twenty_effects(snd_manager& m) {
    for (int i = 0; i < 20; ++i) m.add_voc("bounc");
}
// Loads one effect of the sixteen in the archive, so "heart" is there on disk but not in the
// manager when play_voc asks for it.
void game_effects(snd_manager& m) {
    m.add_voc("laugh3");
}

TEST_F(SoundManager, FailuresStopTheGame) {
    const failure_case cases[] = {
        {"play_sound, unknown name", false, 0, nullptr, nothing,
         [](snd_manager& s) { s.play_sound("nope"); }, "Sound not found!"},
        {"play_now, unknown name", false, 0, nullptr, nothing,
         [](snd_manager& s) { s.play_now("nope"); }, "Sound not found!"},
        {"names are case-sensitive", false, 0, nullptr, twenty_sounds,
         [](snd_manager& s) { s.play_sound("Tone"); }, "Sound not found!"},
        {"play_sound, effect never loaded", true, 0, nullptr, unloaded_effect,
         [](snd_manager& s) { s.play_sound("ding"); }, "Voc not loaded!"},
        {"play_now, effect never loaded", true, 0, nullptr, unloaded_effect,
         [](snd_manager& s) { s.play_now("ding"); }, "Voc not loaded!"},
        {"play_voc, name never added", true, 0, nullptr, game_effects,
         [](snd_manager& s) { s.play_voc("heart"); }, "VOC doesn't exist!"},
        {"play_voc, the kit refuses", true, -1, nullptr, game_effects,
         [](snd_manager& s) { s.play_voc("laugh3"); }, "Error playing VOC block!"},
        {"a 21st sound", false, 0, nullptr, twenty_sounds,
         [](snd_manager& s) { s.define_sound("more", 3, 500, 5, 5, nullptr, 100); },
         "Sounds all full!"},
        {"a 21st effect", false, 0, nullptr, twenty_effects,
         [](snd_manager& s) { s.add_voc("boing"); }, "Too many vocs loaded!"},
        {"add_voc, missing element", false, 0, nullptr, nothing,
         [](snd_manager& s) { s.add_voc("nope"); }, "VOC not found!"},
        {"add_voc, empty element", false, 0, nullptr, nothing,
         [](snd_manager& s) { s.add_voc("empty"); }, "VOC not found!"},
        {"define_sounds, last effect missing", true, 0, "death4", nothing,
         [](snd_manager&) { define_sounds(); }, "VOC not found!"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        snd_manager& s = start(c.card, c.leave_out);
        // Set for each case, since the kit lives as long as the test and would carry a refusal
        // over into the next one.
        kit.play_result = c.play_result;
        ASSERT_NO_THROW(c.setup(s));
        EXPECT_FATAL(c.action(s), c.message);
    }
}

// A closing 0 shows the sound ending on time. The slowshld rows have none because that sound is
// still going when the list runs out.
struct pitch_case {
    bool card;
    const char* name;
    std::vector<int> heard;  // frame by frame from the request; 0 once it has ended
};

// The steps are whole-number divisions. "fire" on the speaker loses 1000 / 32 = 31 and is at 969,
// then loses 30 and is at 939. "drop" on the card works on the note value: 200 - 12 = 188, then
// 188 - 11 = 177, heard halved as 100, 94 and 88. "slide" loses one from its value per frame, 100,
// 99, 98, 97, so halving gives 49 twice.
TEST_F(SoundManager, PitchEffectsFrameByFrame) {
    const pitch_case cases[] = {
        // Speaker: Hz.
        {false, "bounce", {400, 380, 360, 340, 320, 320, 340, 360, 380, 400, 0}},  // turns at 5
        {false, "jump", {200, 240, 280, 320, 360, 400, 440, 480, 0}},
        {false, "bosshit", {500, 460, 420, 380, 340, 0}},
        {false, "fire", {1000, 969, 939, 910, 882, 0}},  // falls by a 32nd
        {false, "slide", {300, 290, 280, 270, 0}},
        {false, "hold", {500, 500, 500, 0}},
        {false, "slowshld", {175, 500, 1200, 2000, 100, 500}},
        {false, "hichirp", {75, 1200, 1800, 2200, 500, 1200, 1800, 0}},
        // Card: note numbers, half the note value, which stays within 40..210.
        {true, "wobble", {50, 48, 46, 44, 42, 42, 44, 46, 48, 50, 0}},
        {true, "jump", {20, 21, 22, 23, 24, 25, 26, 27, 0}},
        {true, "jmp_score",
         {90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 105, 105, 105,
          105, 0}},
        {true, "drop", {100, 94, 88, 83, 78, 0}},  // falls by a 16th
        {true, "fire", {20, 20, 20, 20, 20, 0}},   // the clamp undoes each step
        {true, "slide", {50, 49, 49, 48, 0}},
        {true, "hold", {60, 60, 60, 0}},
        {true, "slowshld", {50, 35, 45, 50, 25, 35}},
        {true, "hichirp", {100, 75, 90, 100, 60, 75, 90, 0}},
    };
    for (const pitch_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.card ? " on the card" : " on the speaker"));
        start_with_sounds(c.card);
        m->play_sound(c.name);
        // The list's length sets how many frames are run, so adding a frame to a case is enough to
        // test further.
        EXPECT_EQ(heard(static_cast<int>(c.heard.size())), c.heard);
    }
}

// A note has to be stopped by its own number, so the manager must stop the old one before the
// pitch moves on. The first frame sends a stop as well, for the very note it is about to start.
TEST_F(SoundManager, CardNotesAreStoppedBeforeTheNextStarts) {
    start_with_sounds(true);
    EXPECT_EQ(sound("jump")->note, 40);  // an adlib_note of 0 starts at the floor
    m->play_sound("jump");
    m->doit();
    m->doit();
    EXPECT_EQ(kit.take(), (calls_t{"stop_note 1 20", "go_note 1 20 127", "stop_note 1 20",
                                   "go_note 1 21 127"}));
    // Two frames have gone by and these six make eight, the whole length of "jump". The last note
    // is 20 + 7 = 27, which the closing stop must name.
    heard(6);
    kit.calls.clear();
    m->doit();  // the ninth frame ends it
    EXPECT_EQ(kit.take(), calls_t{"stop_note 1 27"});
    EXPECT_EQ(m->sound_playing("jump"), 0);
    EXPECT_EQ(cur_sound, nullptr);
}

// The pitch goes on falling past zero, because the length is sixty frames and 2000 / 40 is only
// fifty steps. In the last frame it is 2000 - 40 * 59 = -360, which as 16 bits is 65536 - 360 =
// 65176.
TEST_F(SoundManager, SweepDownOnTheSpeakerWrapsAboveHearing) {
    start_with_sounds(false);
    m->play_sound("sweep_down");
    const std::vector<int> f = heard(61);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(f[k], 2000 - 40 * k) << "frame " << k + 1;
    EXPECT_EQ(f[50], 40);     // 0 Hz can't be set: the last tone stays
    EXPECT_EQ(f[51], 65496);  // -40 as an unsigned 16-bit frequency
    EXPECT_EQ(f[52], 65456);
    EXPECT_EQ(f[59], 65176);  // the sixtieth and last frame
    EXPECT_EQ(f[60], 0);
}

// The same seed is set twice: once for the manager, once to repeat its draws here. The two agree
// only if the manager draws exactly once per frame, as an extra draw would shift all that follow.
// The first frame is heard at the defined pitch, so each draw counts for the next frame.
TEST_F(SoundManager, EffectSixDrawsFromTheGamesGenerator) {
    start_with_sounds(false);
    rtl_srand(7);
    m->play_sound("explosion");
    const std::vector<int> speaker = heard(20);
    rtl_srand(7);
    int expect = 200;
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(speaker[k], expect) << "frame " << k + 1;
        const int r = random(300);
        // On the speaker a draw of 18 or less is thrown away and the old pitch stays for another
        // frame.
        if (r > 18) expect = r;
    }

    start(true);
    m->define_sound("rumble", 6, 200, 20, 2, nullptr, 100);
    rtl_srand(7);
    m->play_sound("rumble");
    const std::vector<int> card = heard(20);
    rtl_srand(7);
    expect = 100;
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(card[k], expect / 2) << "frame " << k + 1;
        // The draw gives 20 to 219, so both ends of the clamp matter: a draw of 5 makes 25 and is
        // raised to 40, one of 195 makes 215 and is lowered to 210.
        expect = std::clamp(random(200) + 20, 40, 210);
    }
}

// One sound of each priority with both pitches: "high" holds, "low" rises.
struct takeover_case {
    // "low" runs unheard for four frames and is first heard in its fifth. On the speaker that is
    // 300 + 4 * 40 = 460 Hz; on the card the value is 60 + 4 * 2 = 68, heard as note 34.
    bool card;
    int high_heard;
    int low_after_four_frames;
};

TEST_F(SoundManager, LouderSoundKeepsTheOutputAndTheOtherGoesOnWhenItEnds) {
    for (const takeover_case& c : {takeover_case{false, 1000, 460}, takeover_case{true, 50, 34}}) {
        SCOPED_TRACE(c.card ? "card" : "speaker");
        start(c.card);
        m->define_sound("high", 3, 1000, 5, 15, nullptr, 100);
        m->define_sound("low", 1, 300, 20, 5, nullptr, 60);
        m->play_sound("high");
        EXPECT_EQ(heard(1), std::vector<int>{c.high_heard});
        m->play_sound("low");
        EXPECT_EQ(cur_sound, sound("high"));
        // With the frame already heard these make five, the whole length of "high". The next frame
        // ends it and sounds "low" at once, with no silent frame between.
        EXPECT_EQ(heard(4), std::vector<int>(4, c.high_heard));
        EXPECT_EQ(m->sound_playing("low"), 1);
        // "high" ends; "low" is heard from where it got to, not from its start.
        EXPECT_EQ(heard(1), std::vector<int>{c.low_after_four_frames});
        EXPECT_EQ(cur_sound, sound("low"));
        EXPECT_EQ(m->sound_playing("high"), 0);

        // A quieter sound that ends first is never heard.
        m->play_sound("high");
        m->define_sound("blip", 3, 650, 2, 5, nullptr, 130);
        m->play_sound("blip");
        // "high" covers the first five frames and "blip", two frames long, is over by then. The
        // last two belong to "low", which has kept running: 700 and 740 Hz, or notes 40 and 41.
        const std::vector<int> f = heard(7);
        EXPECT_EQ(std::count(f.begin(), f.end(), c.card ? 65 : 650), 0);

        // Of equals left waiting, the first defined goes on, whoever asked first.
        start(c.card);
        m->define_sound("high", 3, 1000, 5, 15, nullptr, 100);
        m->define_sound("low", 1, 300, 20, 5, nullptr, 60);
        m->define_sound("other", 3, 800, 20, 5, nullptr, 160);
        // "other" is asked for before "low" but defined after it, so the result tells the order in
        // the table from the order of asking.
        m->play_sound("high");
        m->play_sound("other");
        m->play_sound("low");
        heard(6);
        EXPECT_EQ(cur_sound, sound("low"));

        // Priority 0 never takes over.
        start(c.card);
        m->define_sound("high", 3, 1000, 5, 15, nullptr, 100);
        m->define_sound("zero", 3, 800, 20, 0, nullptr, 160);
        m->play_sound("high");
        m->play_sound("zero");
        EXPECT_EQ(heard(6).back(), 0);
        EXPECT_EQ(cur_sound, nullptr);
        // It still counts as playing: its twenty frames run on in silence, and a caller that looks
        // at sound_playing sees 1.
        EXPECT_EQ(m->sound_playing("zero"), 1);
    }
}

TEST_F(SoundManager, TiesGoToTheNewcomer) {
    for (bool card : {false, true}) {
        SCOPED_TRACE(card ? "card" : "speaker");
        start(card);
        m->define_sound("low", 1, 300, 20, 5, nullptr, 60);
        m->define_sound("peer", 3, 700, 20, 5, nullptr, 140);
        m->play_sound("low");
        // "low" must have sounded for a frame first, or there would be no tone for the newcomer to
        // cut off.
        heard(1);
        kit.calls.clear();
        m->play_sound("peer");
        EXPECT_EQ(cur_sound, sound("peer"));
        if (card) {
            // The old tone is cut inside play_sound itself. The new one starts with the next
            // frame, so in between the output is silent.
            EXPECT_EQ(kit.take(), calls_t{"stop_note 1 30"});
        } else {
            EXPECT_EQ(speaker_frequency(), 0u);
        }
        EXPECT_EQ(heard(1), std::vector<int>{card ? 70 : 700});
        EXPECT_EQ(m->sound_playing("low"), 1);  // stopped, but still runs
    }
}

TEST_F(SoundManager, DigitisedSoundsOnTheCard) {
    start_with_sounds(true);
    // The card has to report that it is playing before a frame is run, or doit would take the
    // effect as finished.
    kit.playing = 1;
    m->play_sound("bounce");
    EXPECT_EQ(kit.take(), calls_t{"play_voc_block bounc"});
    EXPECT_EQ(cur_voc, sound("bounce"));
    EXPECT_EQ(sound("bounce")->voc_playing, 1);
    EXPECT_EQ(cur_sound, nullptr);  // the tone output is not taken

    // An equal priority takes over. The one it displaced ends at the next
    // frame; only the current one listens to the card.
    m->play_sound("no_bonus");
    EXPECT_EQ(kit.take(), calls_t{"play_voc_block boing"});
    EXPECT_EQ(cur_voc, sound("no_bonus"));
    kit.playing = 0;
    // One frame clears both: "bounce" because it was displaced, "no_bonus" because the card has
    // gone quiet.
    m->doit();
    EXPECT_EQ(m->sound_playing(nullptr), 0);
    EXPECT_EQ(cur_voc, nullptr);
    kit.playing = 1;

    // A lower one is refused outright.
    m->play_sound("alien_die");
    EXPECT_EQ(kit.take(), calls_t{"play_voc_block poink"});
    m->play_sound("ball_split");
    EXPECT_TRUE(kit.take().empty());
    EXPECT_EQ(m->sound_playing("ball_split"), 0);
    EXPECT_EQ(cur_voc, sound("alien_die"));

    // An effect lasts while the card plays it, whatever its length says.
    heard(30);
    EXPECT_EQ(m->sound_playing("alien_die"), 1);
    kit.playing = 0;
    m->doit();
    EXPECT_EQ(m->sound_playing(nullptr), 0);
    EXPECT_EQ(cur_voc, nullptr);
}

// Both the pitch and the frame count go back. If just the pitch did, the second run would end
// after five more frames instead of eight.
TEST_F(SoundManager, AskingForTheCurrentSoundStartsItOver) {
    start_with_sounds(false);
    m->play_sound("jump");
    EXPECT_EQ(heard(3), (std::vector<int>{200, 240, 280}));
    m->play_sound("jump");
    EXPECT_EQ(heard(9), (std::vector<int>{200, 240, 280, 320, 360, 400, 440, 480, 0}));
}

// play_sound looks at static_snd_playing, not at the card, and doit is what clears that flag. A
// sound asked for meanwhile is dropped, not queued: sound_playing stays 0.
TEST_F(SoundManager, PlayVocHoldsOffSoundsUntilTheFirstFrameAfterItEnds) {
    start_with_sounds(true);
    kit.playing = 1;
    m->play_voc("laugh3");
    EXPECT_EQ(kit.take(), calls_t{"play_voc_block laugh3"});
    EXPECT_EQ(static_snd_playing, 1);

    m->play_sound("jump");
    m->doit();
    EXPECT_EQ(static_snd_playing, 1);
    kit.playing = 0;
    m->play_sound("jump");  // ended, but nobody has looked yet
    EXPECT_TRUE(kit.take().empty());
    EXPECT_EQ(m->sound_playing(nullptr), 0);

    m->doit();
    EXPECT_EQ(static_snd_playing, 0);
    m->play_sound("jump");
    EXPECT_EQ(heard(1), std::vector<int>{20});

    // Without a card there is nothing to play it on.
    start_with_sounds(false);
    m->play_voc("laugh3");
    EXPECT_TRUE(kit.take().empty());
    EXPECT_EQ(static_snd_playing, 0);
}

TEST_F(SoundManager, PlayNowReturnsOnceTheSoundHasEnded) {
    // A tone: eight frames heard and the ninth ends it. It is heard over a
    // louder sound, which goes on afterwards; and play_now doesn't care
    // about an effect from play_voc.
    start_with_sounds(false);
    m->play_sound("sweep_down");
    // Set by hand, since without a card play_voc leaves it at 0. play_sound would be held off by
    // it.
    static_snd_playing = 1;
    m->play_now("jump");
    // The ninth frame ends "jump" and already lets "sweep_down" through, so the list closes with
    // 2000 - 320 = 1680 Hz, where that sound has got to after eight frames unheard.
    EXPECT_EQ(frames_waited, 9);
    EXPECT_EQ(speaker_by_frame,
              (std::vector<unsigned>{200, 240, 280, 320, 360, 400, 440, 480, 2000 - 8 * 40}));
    EXPECT_EQ(m->sound_playing("jump"), 0);
    EXPECT_EQ(cur_sound, sound("sweep_down"));

    // An effect: as long as the card plays it.
    start_with_sounds(true);
    frames_waited = 0;
    kit.playing = 1;
    effect_ends_at = 5;
    m->play_now("bounce");
    // The hook silences the card during the fifth wait. The manager notices in the sixth frame and
    // waits once more before it returns, hence one more than effect_ends_at.
    EXPECT_EQ(frames_waited, 6);
    EXPECT_EQ(kit.take(), calls_t{"play_voc_block bounc"});
    EXPECT_EQ(m->sound_playing(nullptr), 0);
    EXPECT_EQ(cur_voc, nullptr);
    EXPECT_EQ(cur_sound, nullptr);
}

TEST_F(SoundManager, PlayVocFileWaitsForTheEffect) {
    start(true);
    kit.playing = 1;
    effect_ends_at = 3;
    m->play_voc_file("heart.voc");
    // Here the count is exactly effect_ends_at: the wait ends as soon as the card is quiet,
    // without the further frame that play_now takes.
    EXPECT_EQ(frames_waited, 3);
    EXPECT_EQ(kit.take(), calls_t{"play_voc_file heart.voc"});

    start(false);
    m->play_voc_file("heart.voc");
    EXPECT_TRUE(kit.take().empty());
}

// play_now has to return without waiting. With sound off doit advances nothing, so a sound it
// waited for would not end.
TEST_F(SoundManager, SoundOffPlaysAndAdvancesNothing) {
    start_with_sounds(true);
    m->play_sound("jump");
    m->doit();
    sound_on = 0;
    kit.calls.clear();
    m->play_sound("fire");
    m->play_now("fire");
    m->play_voc("laugh3");
    m->doit();
    EXPECT_TRUE(kit.take().empty());
    EXPECT_EQ(frames_waited, 0);
    EXPECT_EQ(m->sound_playing("fire"), 0);
    // The one frame run before sound was turned off. The doit above must not have moved it to 2.
    EXPECT_EQ(sound("jump")->pos, 1);
    EXPECT_EQ(static_snd_playing, 0);
}

// The kit plays from the manager's block, so a block must be kept while its song may sound and
// given back once when replaced or stopped. The exact lists catch a block that is forgotten twice
// or not at all.
TEST_F(SoundManager, SongBlockIsHeldUntilStopSong) {
    start(true);
    m->play_song("title.cmf");
    EXPECT_EQ(kit.take(), calls_t{"play_cmf_block title"});
    EXPECT_EQ(m->song_playing(), 1);  // and stays so, run out or not

    m->play_song("game.cmf");
    EXPECT_EQ(kit.take(), (calls_t{"forget_block title", "play_cmf_block game"}));

    m->toggle_sound();
    EXPECT_EQ(sound_on, 0);
    EXPECT_EQ(kit.take(), calls_t{"stop_sequence"});
    m->stop_song();  // not while sound is off
    EXPECT_TRUE(kit.take().empty());
    EXPECT_EQ(m->song_playing(), 1);
    m->play_song("title.cmf");  // waits, stopped, for sound to come back on
    EXPECT_EQ(kit.take(),
              (calls_t{"forget_block game", "play_cmf_block title", "stop_sequence"}));
    m->toggle_sound();
    EXPECT_EQ(sound_on, 1);
    EXPECT_EQ(kit.take(), calls_t{"continue_sequence"});

    m->stop_song();
    EXPECT_EQ(kit.take(), (calls_t{"stop_sequence", "forget_block title"}));
    EXPECT_EQ(m->song_playing(), 0);
    m->stop_song();
    EXPECT_TRUE(kit.take().empty());

    m->play_song("none.cmf");
    // A missing song is not fatal, unlike a missing effect: the kit is handed a null block and no
    // song counts as playing.
    EXPECT_EQ(kit.take(), calls_t{"play_cmf_block null"});
    EXPECT_EQ(m->song_playing(), 0);

    start(false);
    m->play_song("title.cmf");
    EXPECT_TRUE(kit.take().empty());
    EXPECT_EQ(m->song_playing(), 0);
}

// card_status remembers that a card was found, card_present says whether it is in use. Forcing
// changes the second and leaves the first, which is how the way back to the card stays open.
TEST_F(SoundManager, ForcingTheSpeakerAndBack) {
    start_with_sounds(true);
    m->play_sound("jump");
    EXPECT_EQ(heard(2), (std::vector<int>{20, 21}));

    m->force_pc_sound();
    EXPECT_EQ(card_present, 0);
    EXPECT_EQ(m->card_status, 1);
    EXPECT_EQ(heard(1), std::vector<int>{200});  // started over at its speaker pitch
    m->reset();
    kit.calls.clear();
    // "bounce" has both a digitised effect and a tone. With card_present at 0 the tone is chosen,
    // and after force_sb_sound the same request plays the block again.
    m->play_sound("bounce");
    EXPECT_TRUE(kit.take().empty());  // a tone now, not its effect
    EXPECT_EQ(cur_sound, sound("bounce"));
    EXPECT_EQ(heard(1), std::vector<int>{400});

    m->reset();
    m->force_sb_sound();
    EXPECT_EQ(card_present, 1);
    m->play_sound("jump");
    EXPECT_EQ(heard(1), std::vector<int>{20});
    kit.calls.clear();
    m->play_sound("bounce");
    EXPECT_EQ(kit.take(), calls_t{"play_voc_block bounc"});

    // Without a card found at the start there is nothing to switch.
    start_with_sounds(false);
    m->force_sb_sound();
    EXPECT_EQ(card_present, 0);
    m->force_pc_sound();
    EXPECT_EQ(m->card_status, 0);
}

TEST_F(SoundManager, ResetSilencesEverythingAndCloseShutsTheCard) {
    start_with_sounds(true);
    // Keeps both effects alive until reset, so the list below shows all four kinds of output being
    // stopped. One stop_voc serves for "bounce" and "laugh3" together.
    kit.playing = 1;
    m->play_sound("jump");
    m->doit();
    m->play_sound("bounce");
    m->play_song("title.cmf");
    m->play_voc("laugh3");
    kit.calls.clear();

    m->reset();
    EXPECT_EQ(kit.take(),
              (calls_t{"stop_note 1 20", "stop_voc", "stop_sequence", "forget_block title"}));
    EXPECT_EQ(m->sound_playing(nullptr), 0);
    EXPECT_EQ(cur_sound, nullptr);
    EXPECT_EQ(cur_voc, nullptr);
    EXPECT_EQ(static_snd_playing, 0);
    EXPECT_EQ(m->song_playing(), 0);
    // The starting value is restored at the reset and not just when the sound is next asked for.
    EXPECT_EQ(sound("jump")->note, 40);
    m->play_sound("jump");
    EXPECT_EQ(heard(1), std::vector<int>{20});

    m->close();
    // Just the last call is checked: the card must be shut after anything else close asks of it.
    EXPECT_EQ(kit.take().back(), "dsp_close");

    start_with_sounds(false);
    m->play_sound("jump");
    heard(1);
    m->close();
    EXPECT_EQ(speaker_frequency(), 0u);
    EXPECT_TRUE(kit.take().empty());
}

TEST_F(SoundManager, ResetStorageReleasesEverything) {
    start_with_sounds(true);
    m->play_sound("jump");
    m->reset_storage();
    const calls_t calls = kit.take();
    // An assertion, so the loop can't read past the end. The exact count also shows that no note
    // was stopped: "jump" was asked for, but no frame had started it.
    ASSERT_EQ(calls.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(calls[i], std::string("forget_block ") + kEffects[i]);
    EXPECT_EQ(m->size, 0);
    EXPECT_EQ(m->voc_size, 0);
    EXPECT_EQ(m->sound_playing(nullptr), 0);
    EXPECT_FATAL(m->play_sound("jump"), "Sound not found!");

    // The emptied tables must be usable again without a new manager. The value 100 is heard as
    // note 50.
    m->define_sound("again", 3, 500, 5, 5, nullptr, 100);
    m->play_sound("again");
    EXPECT_EQ(heard(1), std::vector<int>{50});
}

}  // namespace
