// The sound card kit: the VOC decoder, and the mixer heard through the kit's
// calls: effects, songs, FM notes, the speaker, the volumes, and the
// headless output with its WAV file.
#include <gtest/gtest.h>

#include "support/command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/archive.h"
#include "kit/audio_kit.h"
#include "kit/song_player.h"
#include "kit/voc_decoder.h"
#include "kit/worx.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "support/archive_writer.h"
#include "support/run_game.h"

namespace {

using samples = std::vector<int16_t>;

constexpr int kRate = platform::kAudioRate;

// ---- VOC images ----------------------------------------------------------

std::string le(unsigned long v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

std::string block(int type, const std::string& data) {
    return static_cast<char>(type) + le(data.size(), 3) + data;
}

std::string voc(const std::string& blocks, bool terminator = true) {
    return std::string("Creative Voice File\x1a", 20) + le(26, 2) + le(0x010A, 2) + le(0x1129, 2) +
           blocks + (terminator ? std::string(1, '\0') : "");
}

// Block 1: 8-bit unsigned at the time constant's rate.
std::string sound8(int time_constant, const std::string& data) {
    return block(1, bytes({time_constant, 0}) + data);
}

struct run {
    voc_format format;
    samples data;
    bool operator==(const run&) const = default;
};

void PrintTo(const run& r, std::ostream* os) {
    *os << "{" << r.format.rate << " Hz x" << r.format.channels << ", " << r.data.size()
        << " samples}";
}

// Decodes from a copy of exactly the image's size, so that the sanitizers
// see a read past it; consecutive reads of one format join into one run.
std::vector<run> decode(const std::string& image, bool* opened = nullptr) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[image.size()]);
    std::copy(image.begin(), image.end(), copy.get());
    voc_decoder d;
    const bool ok = d.open(copy.get(), image.size());
    if (opened != nullptr) *opened = ok;
    std::vector<run> runs;
    int16_t buf[2 * 64];
    while (!d.done()) {
        const voc_format f = d.format();
        const size_t n = d.read(buf, 64);
        if (n == 0) {
            ADD_FAILURE() << "read gave nothing before the end";
            break;
        }
        if (runs.empty() || !(runs.back().format == f)) runs.push_back({f, {}});
        runs.back().data.insert(runs.back().data.end(), buf, buf + n * f.channels);
    }
    return runs;
}

// ---- the kit's blocks: a small archive ----------------------------------

// One IBK instrument: a plain sine that holds while the key is down and
// dies away within a tenth of a second of its release. A silent one never
// rises (attack 0).
std::string sine_instrument() {
    return bytes({0x20, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0xF8, 0x0A, 0, 0, 0x00, 0, 0, 0, 0, 0});
}
std::string silent_instrument() {
    return bytes({0x20, 0x21, 0x3F, 0x00, 0x00, 0x00, 0xF8, 0x0A, 0, 0, 0x00, 0, 0, 0, 0, 0});
}

// Instrument 1 sounds, every other one is silent: a note heard on channel 1
// is bank instrument 1.
std::string bank() {
    std::string b("IBK\x1a", 4);
    for (int i = 0; i < 128; ++i) b += i == 1 ? sine_instrument() : silent_instrument();
    for (int i = 0; i < 128; ++i) b += std::string(9, '\0');
    return b;
}

// A CMF of `instruments` sines (none at all for 0) and the music given,
// 120 clock ticks a second.
std::string song_of(const std::string& music, unsigned instruments = 1) {
    const unsigned instruments_at = 40;
    const unsigned music_at = instruments_at + 16 * instruments;
    std::string s = "CTMF" + le(0x0101, 2) + le(instruments_at, 2) + le(music_at, 2) + le(60, 2) +
                    le(120, 2) + le(0, 2) + le(0, 2) + le(0, 2);
    s += std::string(1, '\x01') + std::string(15, '\0');  // channels in use
    s += le(instruments, 2) + le(120, 2);                  // instruments, tempo
    for (unsigned i = 0; i < instruments; ++i) s += sine_instrument();
    return s + music;
}

// One instrument (the sine); its one bar is an A4 held for half a second
// and half a second of rest.
std::string tiny_song() {
    // Note offs as note ons of velocity 0, as our songs have them: AdPlug
    // misreads 0x80.
    return song_of(bytes({0x00, 0xC0, 0x00,            // the instrument
                          0x00, 0x90, 69, 127,         // A4 on
                          0x3C, 0x90, 69, 0,           // off after 60 ticks
                          0x3C, 0xFF, 0x2F, 0x00}));   // end after 60 more
}

// Half a second of a 441 Hz square wave at 11,025 Hz: 5,513 samples.
std::string half_second_voc() {
    std::string data;
    for (int i = 0; i < 5513; ++i) data += static_cast<char>(i % 25 < 13 ? 0xC0 : 0x40);
    // 11,025 Hz has no exact time constant: the extended-format block 9 says it.
    return voc(block(9, le(11025, 4) + bytes({8, 1}) + le(0, 2) + le(0, 4) + data));
}

// Seven and a half seconds at 8 kHz: still playing whenever a test looks.
std::string long_voc() {
    std::string data;
    for (int i = 0; i < 60000; ++i) data += static_cast<char>(i % 16 < 8 ? 0xA0 : 0x60);
    return voc(sound8(131, data));
}

// A quarter second at 8 kHz mono, then a quarter second of 16-bit stereo at
// 22,050 Hz: the resampler changes its input halfway.
std::string two_rate_voc() {
    std::string mono;
    for (int i = 0; i < 2000; ++i) mono += static_cast<char>(i % 20 < 10 ? 0xC0 : 0x40);
    std::string stereo;
    for (int i = 0; i < 5512; ++i)
        stereo += le(i % 50 < 25 ? 12000 : 0x10000 - 12000, 2) + le(0, 2);
    return voc(sound8(131, mono) +
               block(9, le(22050, 4) + bytes({16, 2}) + le(4, 2) + le(0, 4) + stereo));
}

class KitArchive : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        write_archive(dir + "/data.mbx", {{"MT32.IBK", bank()},
                                          {"BADBANK.IBK", "IBK\x1a short"},
                                          {"HALF.VOC", half_second_voc()},
                                          {"LONG.VOC", long_voc()},
                                          {"TWORATES.VOC", two_rate_voc()},
                                          {"SONG.CMF", tiny_song()},
                                          {"NOTSONG.CMF", "CTMF but nothing else"}});
        ASSERT_EQ(STARTRESOURCE((dir + "/data.mbx").c_str()), 7);
    }
    void TearDown() override {
        set_sound_kit(nullptr);
        speaker_nosound();
        close_resource();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

// ---- measuring what the mixer gives --------------------------------------

samples pull(audio_kit& kit, double seconds) {
    samples out(2 * static_cast<size_t>(std::lround(seconds * kRate)));
    // In the frame clock's steps.
    for (size_t at = 0; at < out.size(); at += 2 * platform::kAudioFramesPerTick) {
        const size_t frames =
            std::min<size_t>(platform::kAudioFramesPerTick, (out.size() - at) / 2);
        kit.mix(out.data() + at, static_cast<int>(frames));
    }
    return out;
}

// RMS of one channel (0 left, 1 right) as a fraction of full scale.
double rms(const samples& s, int channel = 0, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size() / 2);
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return std::sqrt(sum / double(to - from)) / 32768.0;
}

// Nothing louder than the OPL's floor: each released voice hums at about
// +-1, nine of them up to +-4. Anything audible is far above.
bool silent(const samples& s) {
    return std::all_of(s.begin(), s.end(), [](int16_t v) { return std::abs(v) <= 8; });
}

samples frames_of(const samples& s, double from_seconds, double to_seconds) {
    const size_t a = std::min(s.size(), 2 * static_cast<size_t>(from_seconds * kRate));
    const size_t b = std::min(s.size(), 2 * static_cast<size_t>(to_seconds * kRate));
    return samples(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(std::max(a, b)));
}

// Rises through zero a second, on the left channel; from a tenth of a
// second in, once the chip has taken the notes' register writes.
double cycles_a_second(const samples& all) {
    const samples s = frames_of(all, 0.1, 1e9);
    int rises = 0;
    for (size_t i = 2; i < s.size(); i += 2) {
        if (s[i - 2] < 0 && s[i] >= 0) ++rises;
    }
    return rises / (double(s.size() / 2) / kRate);
}

}  // namespace

// ---- the decoder ---------------------------------------------------------

struct voc_case {
    const char* name;
    std::string image;
    std::vector<run> expected;
};

class VocBlocks : public ::testing::TestWithParam<voc_case> {};

TEST_P(VocBlocks, DecodeToTheirSamples) {
    bool opened = false;
    EXPECT_EQ(decode(GetParam().image, &opened), GetParam().expected);
    EXPECT_TRUE(opened);
}

INSTANTIATE_TEST_SUITE_P(
    Voc, VocBlocks,
    ::testing::Values(
        // 256 - 1,000,000 / 10,000 = 156.
        voc_case{"Sound8BitUnsigned",
                 voc(sound8(156, bytes({0x80, 0xFF, 0x00}))),
                 {{{10000, 1}, {0, 32512, -32768}}}},
        voc_case{"ContinuationKeepsTheFormat",
                 voc(sound8(156, bytes({0x90})) + block(2, bytes({0x70, 0x80}))),
                 {{{10000, 1}, {4096, -4096, 0}}}},
        // Block 3: frames - 1, then the time constant (131: 8,000 Hz).
        voc_case{"Silence",
                 voc(sound8(156, bytes({0xFF})) + block(3, le(4, 2) + bytes({131}))),
                 {{{10000, 1}, {32512}}, {{8000, 1}, {0, 0, 0, 0, 0}}}},
        // Block 8: 65536 - 256,000,000 / (2 x 16,000) = 57536, stereo; the
        // block 1 after it keeps its own time constant and codec to itself.
        voc_case{"ExtendedStereo",
                 voc(block(8, le(57536, 2) + bytes({0, 1})) +
                     block(1, bytes({0, 7, 0x80, 0xC0, 0x40, 0x80}))),
                 {{{16000, 2}, {0, 16384, -16384, 0}}}},
        voc_case{"NewFormat16BitStereo",
                 voc(block(9, le(22050, 4) + bytes({16, 2}) + le(4, 2) + le(0, 4) + le(1000, 2) +
                                  le(0xFC18, 2) + le(0x7FFF, 2) + le(0x8000, 2))),
                 {{{22050, 2}, {1000, -1000, 32767, -32768}}}},
        voc_case{"NewFormat8BitMonoAndItsContinuation",
                 voc(block(9, le(11025, 4) + bytes({8, 1}) + le(0, 2) + le(0, 4) + bytes({0x81})) +
                     block(2, bytes({0x7F}))),
                 {{{11025, 1}, {256, -256}}}},
        voc_case{"MarkersTextAndRepeatsArePassedOver",
                 voc(block(4, le(1, 2)) + block(5, "hi\0") + block(6, le(3, 2)) +
                     sound8(156, bytes({0x80})) + block(7, "") + block(42, "future")),
                 {{{10000, 1}, {0}}}},
        // 4-bit ADPCM, two samples a byte: its time passes in silence.
        voc_case{"AdpcmIsSilence",
                 voc(block(1, bytes({131, 1, 0x12, 0x34, 0x56}))),
                 {{{8000, 1}, {0, 0, 0, 0, 0, 0}}}},
        voc_case{"NoTerminatorEndsAtTheEndOfTheImage",
                 voc(sound8(156, bytes({0x80})), false),
                 {{{10000, 1}, {0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Voc, DamagedImagesPlayWhatCameBeforeTheDamageAndNothingMore) {
    const std::string good = sound8(156, bytes({0xFF, 0xFF}));
    const std::vector<run> good_runs = {{{10000, 1}, {32512, 32512}}};
    const struct {
        const char* name;
        std::string image;
        bool opens;
        std::vector<run> expected;
    } cases[] = {
        {"not a VOC", "Creative Noise File\x1a" + le(26, 2) + le(0, 4) + good, false, {}},
        {"shorter than a header", std::string("Creative Voice File\x1a", 20), false, {}},
        {"first block past the end",
         std::string("Creative Voice File\x1a", 20) + le(900, 2) + le(0, 4),
         false,
         {}},
        {"first block inside the header",
         std::string("Creative Voice File\x1a", 20) + le(4, 2) + le(0, 4),
         false,
         {}},
        {"block longer than the image",
         voc(good + block(1, bytes({156, 0, 1, 2})).substr(0, 7), false), true, good_runs},
        {"length bytes cut off", voc(good, false) + bytes({1, 200}), true, good_runs},
        {"continuation with nothing before it", voc(block(2, bytes({1, 2, 3}))), true, {}},
        {"sound block without codec", voc(good + block(1, bytes({156}))), true, good_runs},
        {"silence block cut short", voc(good + block(3, bytes({4, 0}))), true, good_runs},
        {"extended block cut short", voc(good + block(8, bytes({0, 0, 0}))), true, good_runs},
        {"new format without channels",
         voc(good + block(9, le(8000, 4) + bytes({8, 0}) + le(0, 6) + "x")), true, good_runs},
        {"new format at 0 Hz", voc(good + block(9, le(0, 4) + bytes({8, 1}) + le(0, 6) + "x")),
         true, good_runs},
        {"new format at 4 GHz",
         voc(good + block(9, le(0xFFFFFFFF, 4) + bytes({8, 1}) + le(0, 6) + "x")), true, good_runs},
        {"a 1 MHz time constant", voc(good + sound8(255, "xx")), true, good_runs},
    };
    for (const auto& c : cases) {
        bool opened = false;
        EXPECT_EQ(decode(c.image, &opened), c.expected) << c.name;
        EXPECT_EQ(opened, c.opens) << c.name;
    }
}

TEST(Voc, EveryCutOfAnImageGivesTheStartOfItsSound) {
    const std::string image =
        voc(sound8(156, bytes({0x10, 0x20, 0x30})) + block(3, le(2, 2) + bytes({131})) +
            block(8, le(57536, 2) + bytes({0, 1})) + block(1, bytes({0, 0, 1, 2, 3, 4})) +
            block(9, le(22050, 4) + bytes({16, 1}) + le(4, 2) + le(0, 4) + le(0x1234, 2)) +
            block(2, le(0x4321, 2)));
    const std::vector<run> whole = decode(image);
    ASSERT_EQ(whole.size(), 4u);  // the continuation joins the run before it
    auto flatten = [](const std::vector<run>& runs) {
        samples all;
        for (const auto& r : runs) all.insert(all.end(), r.data.begin(), r.data.end());
        return all;
    };
    const samples all = flatten(whole);
    for (size_t cut = 0; cut < image.size(); ++cut) {
        const samples part = flatten(decode(image.substr(0, cut)));
        ASSERT_LE(part.size(), all.size()) << cut;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin())) << cut;
    }
}

// ---- the mixer, through the kit ------------------------------------------

TEST_F(KitArchive, AnEffectSoundsForItsLengthThenStops) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    ASSERT_EQ(DSPRESET(), 0);
    uint8_t* effect = LOADONESHOT("half.voc");
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);

    // Tick by tick: playing while its half second lasts.
    samples out;
    int ticks_playing = 0;
    for (int tick = 0; tick < 70; ++tick) {
        if (VOCPLAYING() != 0) ++ticks_playing;
        samples one = pull(kit, 1.0 / 70);
        out.insert(out.end(), one.begin(), one.end());
    }
    EXPECT_GE(ticks_playing, 35);
    EXPECT_LE(ticks_playing, 36);
    EXPECT_EQ(VOCPLAYING(), 0);

    size_t last = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        if (out[2 * i] != 0) last = i;
    }
    EXPECT_NEAR(double(last), 0.5 * kRate, 100.0);
    // 441 Hz at half of full scale, 6 dB down to sit with the song: RMS 0.25.
    EXPECT_NEAR(cycles_a_second(frames_of(out, 0, 0.49)), 441.0, 5.0);
    EXPECT_NEAR(rms(out, 0, 0, kRate / 2 - 100), 0.25, 0.02);
    EXPECT_NEAR(rms(out, 1, 0, kRate / 2 - 100), 0.25, 0.02);
    EXPECT_TRUE(silent(frames_of(out, 0.51, 1.0)));

    // Again, with the card's mixer turned to the left.
    SETVOCVOLUME(15, 0);
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
    out = pull(kit, 0.4);
    EXPECT_GT(rms(out, 0), 0.2);
    EXPECT_EQ(rms(out, 1), 0.0);
    // Lower levels are quieter, 0 is off.
    SETVOCVOLUME(8, 8);
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
    const double level8 = rms(pull(kit, 0.4));
    EXPECT_GT(level8, 0.02);
    EXPECT_LT(level8, 0.1);
    SETVOCVOLUME(0, 0);
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
    EXPECT_TRUE(silent(pull(kit, 0.4)));

    // STOPVOC ends one at once.
    SETVOCVOLUME(15, 15);
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
    pull(kit, 0.1);
    STOPVOC();
    EXPECT_EQ(VOCPLAYING(), 0);
    EXPECT_TRUE(silent(pull(kit, 0.2)));

    kit.forget_block(effect);
    release_block(effect);
}

TEST_F(KitArchive, AnEffectThatChangesItsRateKeepsItsLength) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    uint8_t* effect = LOADONESHOT("tworates.voc");
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
    const samples out = pull(kit, 1.0);
    EXPECT_EQ(VOCPLAYING(), 0);
    // 400 Hz on both sides, then 441 Hz on the left alone.
    const samples first = frames_of(out, 0.0, 0.24);
    const samples second = frames_of(out, 0.26, 0.49);
    EXPECT_NEAR(cycles_a_second(first), 400.0, 10.0);
    EXPECT_GT(rms(first, 1), 0.15);
    EXPECT_NEAR(cycles_a_second(second), 441.0, 10.0);
    EXPECT_GT(rms(second, 0), 0.15);
    EXPECT_LT(rms(second, 1), 0.001);
    EXPECT_TRUE(silent(frames_of(out, 0.51, 1.0)));
    kit.forget_block(effect);
    release_block(effect);
}

TEST_F(KitArchive, AForgottenEffectIsNeverReadAgain) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    uint8_t* effect = LOADONESHOT("long.voc");
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
    EXPECT_GT(rms(pull(kit, 0.2)), 0.05);
    // The manager's order: forget, then free. A read after this is a
    // use after free for the sanitizers.
    kit.forget_block(effect);
    release_block(effect);
    EXPECT_EQ(VOCPLAYING(), 0);
    EXPECT_TRUE(silent(pull(kit, 0.5)));
    // Nor can it be started again: its length is no longer known.
    EXPECT_EQ(kit_block_length(effect), 0);
    EXPECT_EQ(PLAYVOCBLOCK(effect), -1);
}

TEST_F(KitArchive, BlocksTheKitDidNotHandOutAreRefused) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    EXPECT_EQ(PLAYVOCBLOCK(nullptr), -1);
    uint8_t mine[64] = {};
    EXPECT_EQ(PLAYVOCBLOCK(mine), -1);
    PLAYCMFBLOCK(mine);
    EXPECT_TRUE(silent(pull(kit, 0.2)));
}

TEST_F(KitArchive, TheSongPlaysPausesGoesOnAndLoops) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    uint8_t* song = GETSEQUENCE("song.cmf");
    ASSERT_NE(song, nullptr);
    PLAYCMFBLOCK(song);

    // Half a second of A4, half a second of rest, and round again.
    samples first = pull(kit, 0.4);
    EXPECT_GT(rms(first), 0.05);
    EXPECT_NEAR(cycles_a_second(first), 440.0, 5.0);
    samples rest = pull(kit, 0.5);
    EXPECT_TRUE(silent(frames_of(rest, 0.2, 0.5)));  // from a tenth after the release
    samples again = pull(kit, 0.4);
    EXPECT_GT(rms(frames_of(again, 0.15, 0.4)), 0.05);

    STOPSEQUENCE();
    EXPECT_TRUE(silent(pull(kit, 0.5)));
    CONTINUESEQUENCE();
    EXPECT_GT(rms(pull(kit, 0.05)), 0.05);  // the held note goes on

    SETFMVOLUME(0, 15);
    samples right = pull(kit, 0.05);
    EXPECT_EQ(rms(right, 0), 0.0);
    EXPECT_GT(rms(right, 1), 0.05);
    SETFMVOLUME(15, 15);

    // stop_song: STOPSEQUENCE, then the block goes. Nothing is left for
    // CONTINUESEQUENCE, and the freed block is never touched.
    STOPSEQUENCE();
    kit.forget_block(song);
    release_block(song);
    CONTINUESEQUENCE();
    EXPECT_TRUE(silent(pull(kit, 1.5)));
}

TEST_F(KitArchive, ANewSongReplacesTheOldAndDamagedSongsAreSilent) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    uint8_t* song = GETSEQUENCE("song.cmf");
    uint8_t* bad = GETSEQUENCE("notsong.cmf");
    ASSERT_NE(bad, nullptr);
    PLAYCMFBLOCK(song);
    EXPECT_GT(rms(pull(kit, 0.3)), 0.05);
    PLAYCMFBLOCK(bad);
    EXPECT_TRUE(silent(pull(kit, 0.3)));
    PLAYCMFBLOCK(song);  // from its start
    EXPECT_GT(rms(pull(kit, 0.3)), 0.05);
    for (uint8_t* b : {song, bad}) {
        kit.forget_block(b);
        release_block(b);
    }
}

// Songs whose header fits but whose music would lead the CMF player astray:
// each loads, and plays a second without a crash or a hang.
TEST(SongPlayer, DamagedMusicPlaysWithoutACrashOrAHang) {
    const std::string a4 = bytes({0x00, 0x90, 69, 127, 0x3C, 0x90, 69, 0, 0x3C, 0xFF, 0x2F, 0x00});
    struct damaged {
        const char* what;
        std::string image;
        bool heard;  // the A4 still sounds
    };
    const damaged cases[] = {
        {"an instrument number past the song's own", song_of(bytes({0x00, 0xC0, 200}) + a4), true},
        {"a note with no instrument at all", song_of(a4, 0), false},
        {"no wait anywhere", song_of(bytes({0x00, 0x90, 69, 127, 0x00, 0x90, 69, 0, 0x00, 0xFF, 0x2F, 0x00})),
         false},
        {"cut inside an event", song_of(bytes({0x00, 0x90, 69})), false},
        {"a system-exclusive message without its end", song_of(bytes({0x00, 0xF0, 1, 2, 3})), false},
        {"a meta event longer than the song", song_of(bytes({0x00, 0xFF, 0x01, 0x7F, 0x00})), false},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* image = reinterpret_cast<const uint8_t*>(c.image.data());
        song_ptr song = song_player::load(image, c.image.size());
        ASSERT_NE(song, nullptr);
        song_player player;
        player.play(std::move(song));
        std::vector<int16_t> second(2 * platform::kAudioRate);
        player.render(second.data(), platform::kAudioRate);
        if (c.heard) {
            const auto loud = std::count_if(second.begin(), second.end(),
                                            [](int16_t v) { return std::abs(v) > 1000; });
            EXPECT_GT(loud, platform::kAudioRate / 10);
        }
    }
}

TEST_F(KitArchive, NotesSoundWithTheBankInstrumentOfTheirChannel) {
    audio_kit kit(true);
    set_sound_kit(&kit);
    EXPECT_EQ(LOADIBKFILE("badbank.ibk"), -1);
    EXPECT_EQ(LOADIBKFILE("nothere.ibk"), -1);
    ASSERT_EQ(LOADIBKFILE("mt32.ibk"), 0);

    // Channel 1: instrument 1, the sine; the game's note numbers are MIDI's.
    GONOTE(1, 69, 127);
    samples a4 = pull(kit, 0.5);
    EXPECT_GT(rms(a4), 0.05);
    EXPECT_NEAR(cycles_a_second(a4), 440.0, 3.0);
    GONOTE(1, 20, 127);  // the lowest the game plays
    EXPECT_NEAR(cycles_a_second(pull(kit, 1.0)), 25.96, 1.5);
    GONOTE(1, 105, 127);  // and the highest
    EXPECT_NEAR(cycles_a_second(pull(kit, 0.5)), 3520.0, 20.0);

    // Only the note that plays is let go.
    STOPNOTE(1, 104);
    EXPECT_GT(rms(pull(kit, 0.3)), 0.05);
    STOPNOTE(1, 105);
    EXPECT_TRUE(silent(frames_of(pull(kit, 0.5), 0.2, 0.5)));

    // Channel 0 takes instrument 0, silent in this bank.
    GONOTE(0, 69, 127);
    EXPECT_TRUE(silent(pull(kit, 0.3)));

    // The FM level covers the effect notes.
    SETFMVOLUME(0, 0);
    GONOTE(1, 69, 127);
    EXPECT_TRUE(silent(pull(kit, 0.3)));
}

struct speaker_case {
    unsigned frequency;
    double heard;  // the timer's divisor of 1,193,181 Hz rounds the tone
};

TEST_F(KitArchive, TheSpeakerIsASquareWaveOfTheTimersTone) {
    audio_kit kit(false);  // the speaker sounds with or without a card
    const speaker_case cases[] = {
        {441, 1193181.0 / (1193181 / 441)},
        {1000, 1193181.0 / 1193},
        {3000, 1193181.0 / 397},
        {19, 1193181.0 / 62799},
    };
    for (const auto& c : cases) {
        speaker_sound(c.frequency);
        samples s = pull(kit, 2.0);
        EXPECT_NEAR(cycles_a_second(s), c.heard, 1.0) << c.frequency;
        // A square wave: two levels, modest, the same on both sides.
        for (size_t i = 0; i < s.size(); i += 2) {
            ASSERT_EQ(std::abs(s[i]), 2500) << c.frequency;
            ASSERT_EQ(s[i], s[i + 1]);
        }
    }
    // -20 as the speaker takes it: 65516 Hz, far above hearing.
    speaker_sound(static_cast<uint16_t>(-20));
    EXPECT_TRUE(silent(pull(kit, 0.2)));
    speaker_nosound();
    EXPECT_TRUE(silent(pull(kit, 0.2)));
}

TEST_F(KitArchive, WithoutACardOnlyTheSpeakerSounds) {
    audio_kit kit(false);
    set_sound_kit(&kit);
    EXPECT_EQ(DSPRESET(), -1);
    uint8_t* effect = LOADONESHOT("long.voc");
    uint8_t* song = GETSEQUENCE("song.cmf");
    EXPECT_EQ(PLAYVOCBLOCK(effect), -1);
    EXPECT_EQ(VOCPLAYING(), 0);
    PLAYCMFBLOCK(song);
    GONOTE(1, 69, 127);
    EXPECT_TRUE(silent(pull(kit, 0.5)));
    for (uint8_t* b : {effect, song}) {
        kit.forget_block(b);
        release_block(b);
    }
}

TEST(BuiltArchive, TheTitleSongPlaysWithoutAGap) {
    if (STARTRESOURCE(BRAMBLEJACK_DATA_FILE) <= 0) GTEST_SKIP() << "no built archive";
    uint8_t* song = GETSEQUENCE("title.cmf");
    if (song == nullptr) {
        close_resource();
        GTEST_SKIP() << "the archive has no title.cmf yet";
    }
    audio_kit kit(true);
    set_sound_kit(&kit);
    PLAYCMFBLOCK(song);
    const samples s = pull(kit, 4.0);
    // Heard all through: no half second without sound.
    for (size_t from = 0; from + kRate / 2 <= s.size() / 2; from += kRate / 2) {
        EXPECT_GT(rms(s, 0, from, from + kRate / 2), 0.01) << "from frame " << from;
    }
    kit.forget_block(song);
    release_block(song);
    set_sound_kit(nullptr);
    close_resource();
}

TEST(BuiltArchive, TheEffectsSoundAndEndAndTheBankGivesChannelOneItsLead) {
    if (STARTRESOURCE(BRAMBLEJACK_DATA_FILE) <= 0) GTEST_SKIP() << "no built archive";
    audio_kit kit(true);
    set_sound_kit(&kit);

    ASSERT_EQ(LOADIBKFILE("mt32.ibk"), 0);
    for (int note : {20, 60, 105}) {  // the game's lowest, middle and highest notes
        GONOTE(1, note, 127);
        EXPECT_GT(rms(frames_of(pull(kit, 0.3), 0.1, 0.3)), 0.02) << note;
        STOPNOTE(1, note);
        EXPECT_TRUE(silent(frames_of(pull(kit, 1.0), 0.8, 1.0))) << note;
    }

    for (const char* name : {"boom2.voc", "bounc.voc", "gameover.voc", "death4.voc"}) {
        uint8_t* effect = LOADONESHOT(name);
        if (effect == nullptr) {
            ADD_FAILURE() << name << " is missing";
            continue;
        }
        ASSERT_EQ(PLAYVOCBLOCK(effect), 0);
        samples heard;
        for (int tick = 0; tick < 4 * 70 && VOCPLAYING() != 0; ++tick) {
            const samples one = pull(kit, 1.0 / 70);
            heard.insert(heard.end(), one.begin(), one.end());
        }
        EXPECT_EQ(VOCPLAYING(), 0) << name;
        EXPECT_GT(heard.size(), 2u * kRate / 50) << name;
        EXPECT_GT(rms(heard), 0.01) << name;
        kit.forget_block(effect);
        release_block(effect);
    }
    set_sound_kit(nullptr);
    close_resource();
}

// ---- the headless output -------------------------------------------------

namespace {

bool have_sox() { return run_command("sox --version 2>&1").find("SoX") != std::string::npos; }

// 240 ticks of the virtual device with the song started, written to a WAV.
void play_song_headless(const std::string& dir, const std::string& wav, bool pc_speaker) {
    platform::config cfg;
    cfg.headless = true;
    cfg.pc_speaker = pc_speaker;
    cfg.wav_file = wav;
    platform::start(cfg, nullptr);
    start_audio(platform::pc_speaker_only());
    EXPECT_EQ(DSPRESET(), pc_speaker ? -1 : 0);
    ASSERT_EQ(STARTRESOURCE((dir + "/data.mbx").c_str()), 7);
    uint8_t* song = GETSEQUENCE("song.cmf");
    PLAYCMFBLOCK(song);
    for (int i = 0; i < 240; ++i) platform::wait_tick();
    platform::close_audio();  // the quit path's exit does this
    the_sound_kit().forget_block(song);
    release_block(song);
}

}  // namespace

TEST_F(KitArchive, HeadlessTheFrameClockPullsTheMixerIntoTheWavFile) {
    if (!have_sox()) GTEST_SKIP() << "sox measures the WAV files";
    close_resource();
    const std::string card = dir + "/card.wav";
    play_song_headless(dir, card, false);
    const std::string report = run_command("sox " + card + " -n stat 2>&1");
    EXPECT_NEAR(sox_field(report, "Length (seconds)"), 240.0 / 70, 0.001) << report;
    EXPECT_GT(sox_field(report, "RMS     amplitude"), 0.03) << report;
    // 630 frames of 16-bit stereo a tick, after a 44-byte header.
    EXPECT_EQ(std::filesystem::file_size(card), 44u + 240u * 630u * 4u);

    // The same run again sounds exactly the same.
    const std::string again = dir + "/again.wav";
    play_song_headless(dir, again, false);
    EXPECT_EQ(read_file(card), read_file(again));

    // No card: the song is never heard.
    const std::string speaker = dir + "/speaker.wav";
    play_song_headless(dir, speaker, true);
    const std::string quiet = run_command("sox " + speaker + " -n stat 2>&1");
    EXPECT_NEAR(sox_field(quiet, "Length (seconds)"), 240.0 / 70, 0.001) << quiet;
    EXPECT_EQ(sox_field(quiet, "RMS     amplitude"), 0.0) << quiet;
}

TEST(HeadlessOutput, AToneShorterThanAFrameIsWrittenForItsLength) {
    // The beep: the speaker on, 20 ms waited, off again, all inside a frame.
    const std::string dir = make_temp_dir();
    platform::config cfg;
    cfg.headless = true;
    cfg.pc_speaker = true;
    cfg.wav_file = dir + "/beep.wav";
    platform::start(cfg, nullptr);
    start_audio(platform::pc_speaker_only());
    speaker_sound(800);
    platform::delay_ms(20);
    speaker_nosound();
    platform::wait_tick();
    platform::close_audio();
    const std::string wav = read_file(cfg.wav_file);
    constexpr size_t kBeepFrames = 882;  // 20 ms at 44,100 Hz
    ASSERT_EQ(wav.size(), 44u + (kBeepFrames + 630u) * 4u);
    auto sample = [&](size_t frame) {
        return static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 4 * frame]) |
                                    static_cast<uint8_t>(wav[45 + 4 * frame]) << 8);
    };
    int loud = 0;
    for (size_t f = 0; f < kBeepFrames; ++f) loud += sample(f) != 0 ? 1 : 0;
    EXPECT_GT(loud, static_cast<int>(kBeepFrames / 2));
    for (size_t f = kBeepFrames; f < kBeepFrames + 630; ++f) ASSERT_EQ(sample(f), 0) << f;
    set_sound_kit(nullptr);
    std::filesystem::remove_all(dir);
}

TEST(AudioDevice, OnlyADeviceThatPlaysItsSamplesIsHeard) {
    // SDL's dummy driver drops everything; its disk driver writes it out.
    // Only a device that keeps the sound makes the FM chips work for it.
    const std::string dir = make_temp_dir();
    const std::string sink = dir + "/sink.raw";
    setenv("SDL_DISKAUDIOFILE", sink.c_str(), 1);
    const struct {
        const char* driver;
        bool heard;
    } cases[] = {{"dummy", false}, {"disk", true}};
    for (const auto& c : cases) {
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        platform::config cfg;
        cfg.headless = false;
        platform::start(cfg, nullptr);
        ASSERT_TRUE(platform::open_audio([](int16_t* stereo, int frames) {
            std::fill_n(stereo, frames * 2, int16_t{0});
        })) << c.driver;
        EXPECT_EQ(platform::audio_heard(), c.heard) << c.driver;
        platform::close_audio();
        EXPECT_FALSE(platform::audio_heard()) << c.driver;
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, SoundOptions) {
    const char* args[] = {"bramblejack", "--pc-speaker", "--wav", "out.wav"};
    auto cl = platform::parse_command_line(4, args);
    ASSERT_EQ(cl.result, platform::parse_result::run);
    EXPECT_TRUE(cl.cfg.pc_speaker);
    EXPECT_EQ(cl.cfg.wav_file, "out.wav");
    const char* bad[] = {"bramblejack", "--wav"};
    EXPECT_EQ(platform::parse_command_line(2, bad).result, platform::parse_result::error);
    const std::string usage = platform::usage_text();
    EXPECT_NE(usage.find("--wav FILE"), std::string::npos);
    EXPECT_NE(usage.find("--pc-speaker"), std::string::npos);
}
