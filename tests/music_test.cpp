// The songs and the instrument bank in the built archive, and the song
// compiler. Songs are played by an independent CMF player, adplay, into WAV
// files that sox measures: long enough, never silent for a moment, in time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/archive.h"
#include "support/archive_writer.h"
#include "support/command.h"
#include "support/run_game.h"

#include "instruments.h"
#include "song_compiler.h"

namespace {


std::string element(const char* name) {
    if (STARTRESOURCE(BRAMBLEJACK_DATA_FILE) <= 0) return "";
    long length = 0;
    uint8_t* block = load_element(name, &length);
    close_resource();
    if (block == nullptr) return "";
    std::string bytes(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
    release_block(block);
    return bytes;
}

unsigned word(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<unsigned>(static_cast<uint8_t>(b[at + 1])) << 8;
}

// A rendering of one song: what sox says of it, and its left channel at 8 kHz.
struct rendering {
    std::string error;
    double seconds = 0;
    double rms = 0;
    std::vector<int16_t> samples;
    static constexpr int kRate = 8000;
};

rendering render(const std::string& cmf) {
    rendering r;
    if (run_command("command -v adplay").empty()) {
        r.error = "adplay is needed to play the songs: install the Debian package adplay";
        return r;
    }
    if (run_command("sox --version 2>&1").find("SoX") == std::string::npos) {
        r.error = "sox is needed to measure the songs";
        return r;
    }
    const std::string dir = make_temp_dir();
    write_raw(dir + "/song.cmf", cmf);
    // -o: once through, as far as the loop point.
    run_command("adplay -O disk -d " + dir + "/song.wav -o " + dir + "/song.cmf >/dev/null 2>&1");
    const std::string report = run_command("sox " + dir + "/song.wav -n stat 2>&1");
    r.seconds = sox_field(report, "Length (seconds)");
    r.rms = sox_field(report, "RMS     amplitude");
    // The left channel alone: adplay's two channels are slightly detuned, and
    // mixed they beat.
    run_command("sox " + dir + "/song.wav -t raw -r 8000 -e signed -b 16 " + dir + "/song.raw remix 1 2>&1");
    const std::string raw = read_file(dir + "/song.raw");
    r.samples.resize(raw.size() / 2);
    for (size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i] = static_cast<int16_t>(word(raw, i * 2));
    }
    std::filesystem::remove_all(dir);
    if (std::isnan(r.seconds) || r.samples.empty()) r.error = "adplay made no sound file:\n" + report;
    return r;
}

// The quietest stretch of the given length, as RMS of full scale.
double quietest(const rendering& r, double window_seconds) {
    const size_t window = static_cast<size_t>(window_seconds * rendering::kRate);
    double lowest = 1.0;
    for (size_t start = 0; start + window <= r.samples.size(); start += window / 2) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(r.samples[i]) * r.samples[i];
        lowest = std::min(lowest, std::sqrt(sum / double(window)) / 32768.0);
    }
    return lowest;
}

// Cycles a second, counted as rises through a tenth of the peak that each
// follow a fall below minus a tenth: good enough for a clean tone.
double pitch(const rendering& r, double from, double to) {
    const size_t a = static_cast<size_t>(from * rendering::kRate);
    const size_t b = std::min(r.samples.size(), static_cast<size_t>(to * rendering::kRate));
    int peak = 1;
    for (size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(int(r.samples[i])));
    int crossings = 0;
    bool low = false;
    for (size_t i = a; i < b; ++i) {
        if (r.samples[i] < -peak / 10) low = true;
        if (low && r.samples[i] > peak / 10) {
            ++crossings;
            low = false;
        }
    }
    return crossings / (to - from);
}

struct song_case {
    const char* element;
    double min_seconds;
    double max_seconds;
};

void PrintTo(const song_case& s, std::ostream* os) { *os << s.element; }

class Song : public ::testing::TestWithParam<song_case> {};

// At least a minute, so that the loop doesn't come round too soon; the upper
// bound catches a song played at the wrong speed.
INSTANTIATE_TEST_SUITE_P(
    Archive, Song, ::testing::Values(song_case{"title.cmf", 60.0, 90.0}, song_case{"1.cmf", 60.0, 150.0}),
    [](const auto& info) { return std::string(info.param.element[0] == 't' ? "title" : "stage1"); });

TEST_P(Song, IsACmfThatPlaysForOverAMinuteWithoutAGap) {
    const std::string cmf = element(GetParam().element);
    ASSERT_FALSE(cmf.empty()) << GetParam().element << " is missing, empty or too long to load whole";
    ASSERT_GT(cmf.size(), 0x28u);
    EXPECT_EQ(cmf.substr(0, 4), "CTMF");
    EXPECT_EQ(word(cmf, 4), 0x0101u);
    // The music block ends with the end of track, which the player loops at.
    EXPECT_EQ(cmf.substr(cmf.size() - 3), std::string("\xff\x2f\x00", 3));

    const rendering r = render(cmf);
    ASSERT_EQ(r.error, "");
    EXPECT_GE(r.seconds, GetParam().min_seconds);
    EXPECT_LT(r.seconds, GetParam().max_seconds);
    EXPECT_GT(r.rms, 0.03);
    // Melody, bass or drums are going in every half second.
    EXPECT_GT(quietest(r, 0.5), 0.005);
}

TEST(Bank, HoldsOneHundredAndTwentyEightNamedInstruments) {
    const std::string ibk = element("mt32.ibk");
    ASSERT_EQ(ibk.size(), 3204u);
    EXPECT_EQ(ibk.substr(0, 4), std::string("IBK\x1a", 4));
    std::set<std::string> names;
    std::set<std::string> sounds;
    for (size_t i = 0; i < 128; ++i) {
        const std::string field9 = ibk.substr(4 + 2048 + i * 9, 9);
        const std::string name = field9.substr(0, field9.find('\0'));
        EXPECT_FALSE(name.empty()) << "instrument " << i;
        EXPECT_LE(name.size(), 8u) << "instrument " << i << " has no NUL";
        names.insert(name);
        sounds.insert(ibk.substr(4 + i * 16, 16));
    }
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(sounds.size(), 128u);

    // Channel 1 plays the game's card notes, restarted every frame: its
    // instrument must sound at once and hold, carrier at full attack with
    // sustain on, and be loud.
    const std::string fx = ibk.substr(4 + 16, 16);
    EXPECT_EQ(ibk.substr(4 + 2048 + 9, 7), std::string("FXLEAD\0", 7));
    EXPECT_NE(static_cast<uint8_t>(fx[1]) & 0x20, 0) << "carrier sustains";
    EXPECT_EQ(static_cast<uint8_t>(fx[5]) >> 4, 15) << "carrier attack";
    EXPECT_LE(static_cast<uint8_t>(fx[3]) & 0x3f, 4) << "carrier level";
}

// A tone of known length and pitch through the compiler and the player:
// the clock, the tempo, the note numbers and the note offs all agree.
TEST(SongCompiler, TwoBarsOfA4LastFourSecondsAt120) {
    // OCARINA is nearly a pure tone.
    const std::string cmf = music::compile_song("tone", R"(
tempo 120
voice a OCARINA
part one
a: A4/1 | r/2 A4/4 r/4 |
end
play one
)");
    const rendering r = render(cmf);
    ASSERT_EQ(r.error, "");
    EXPECT_NEAR(r.seconds, 4.0, 0.1);
    EXPECT_NEAR(pitch(r, 0.2, 1.8), 440.0, 5.0);
    // The rest in the second bar is silence: the note was let go.
    EXPECT_LT(quietest(r, 0.2), 0.002);
}

// The notation's shorthands make the same music as the notes written out.
struct same_music {
    const char* what;
    const char* short_body;  // lines of part p, then its play line
    const char* long_body;
};

void PrintTo(const same_music& s, std::ostream* os) { *os << s.what; }

class Shorthand : public ::testing::TestWithParam<same_music> {};

INSTANTIATE_TEST_SUITE_P(
    Notation, Shorthand,
    ::testing::Values(
        same_music{"repeat", "a: (C4/8 E4)*4 | (G4/4)*4 |\nend\nplay p\n",
                   "a: C4/8 E4 C4 E4 C4 E4 C4 E4 | G4/4 G4 G4 G4 |\nend\nplay p\n"},
        same_music{"nested_repeat", "a: ((C4/8)*2 D4/4)*2 |\nend\nplay p\n",
                   "a: C4/8 C4/8 D4/4 C4/8 C4/8 D4/4 |\nend\nplay p\n"},
        same_music{"duration_carries_on", "a: C4/8 D4 E4 F4 G4/2 |\nend\nplay p\n",
                   "a: C4/8 D4/8 E4/8 F4/8 G4/2 |\nend\nplay p\n"},
        same_music{"dotted_and_triplets", "a: C4/4. D4/8 E4/8t~ E4/8t~ E4/8t F4/4 |\nend\nplay p\n",
                   "a: C4/4~ C4/8 D4/8 E4/4 F4/4 |\nend\nplay p\n"},
        same_music{"tie", "a: C4/2~ C4/4 r/4 |\nend\nplay p\n", "a: C4/2. r/4 |\nend\nplay p\n"},
        same_music{"tie_over_bar_and_line", "a: C4/1 | C4/1~ |\na: C4/1 |\nend\nplay p\n",
                   "a: C4/1 | C4/2~ C4/2~ C4/2~ C4/2 |\nend\nplay p\n"},
        same_music{"transpose", "a: C4/1 |\nd: x/1 |\nend\nplay p p+2\n",
                   "a: C4/1 |\nd: x/1 |\nend\npart q\na: D4/1 |\nd: x/1 |\nend\nplay p q\n"},
        same_music{"sharp_and_comment", "a: F#4/1 # a comment\nend\nplay p # another\n",
                   "a: Gb4/1\nend\nplay p\n"},
        same_music{"hit", "d: x/4 x x x |\nend\nplay p\n", "d: C2/4 C2 C2 C2 |\nend\nplay p\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_P(Shorthand, CompilesToTheSameFile) {
    const std::string head = "tempo 120\nvoice a FLUTE\nvoice d KICK hit C2\npart p\n";
    const std::string short_form = music::compile_song("short", head + GetParam().short_body);
    const std::string long_form = music::compile_song("long", head + GetParam().long_body);
    EXPECT_EQ(short_form, long_form);
}

struct bad_song {
    const char* what;
    const char* text;
    int line;
    const char* says;
};

void PrintTo(const bad_song& b, std::ostream* os) { *os << b.what; }

class BadSong : public ::testing::TestWithParam<bad_song> {};

INSTANTIATE_TEST_SUITE_P(
    Notation, BadSong,
    ::testing::Values(
        bad_song{"bad_note", "tempo 120\nvoice a FLUTE\npart p\na: C4/4 H4 C4 C4\nend\nplay p\n", 4,
                 "bad note 'H4'"},
        bad_song{"no_instrument", "tempo 120\nvoice a KAZOO\n", 2, "no instrument named 'KAZOO'"},
        bad_song{"short_bar", "tempo 120\nvoice a FLUTE\npart p\na: C4/4 C4 C4 | C4/1 |\nend\nplay p\n", 4,
                 "bar line"},
        bad_song{"uneven_voices",
                 "tempo 120\nvoice a FLUTE\nvoice b FLUTE\npart p\na: C4/1\nb: C4/2\nend\nplay p\n", 4,
                 "b lasts 2 beats but a lasts 4"},
        bad_song{"unknown_part", "tempo 120\nvoice a FLUTE\npart p\na: C4/1\nend\nplay p q\n", 6,
                 "no part named 'q'"},
        bad_song{"hit_without_note", "tempo 120\nvoice a FLUTE\npart p\na: x/1\nend\nplay p\n", 4,
                 "no hit note"},
        bad_song{"tie_to_other", "tempo 120\nvoice a FLUTE\npart p\na: C4/2~ D4/2\nend\nplay p\n", 4, "tie"},
        bad_song{"open_repeat", "tempo 120\nvoice a FLUTE\npart p\n\na: (C4/4 C4\nend\nplay p\n", 5,
                 "never closed"},
        bad_song{"no_end", "tempo 120\nvoice a FLUTE\npart p\na: C4/1\n", 3, "no \"end\""},
        bad_song{"ends_mid_bar", "tempo 120\nvoice a FLUTE\npart p\na: C4/2\nend\nplay p\n", 6,
                 "end on a bar"},
        bad_song{"out_of_range", "tempo 120\nvoice a FLUTE\npart p\na: C7/1\nend\nplay p p+24\n", 6,
                 "out of range"},
        bad_song{"nine_voices",
                 "tempo 120\nvoice a FLUTE\nvoice b FLUTE\nvoice c FLUTE\nvoice d FLUTE\nvoice e FLUTE\n"
                 "voice f FLUTE\nvoice g FLUTE\nvoice h FLUTE\nvoice i FLUTE\n",
                 10, "at most 8 voices"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_P(BadSong, NamesTheSongAndTheLine) {
    const bad_song& b = GetParam();
    try {
        music::compile_song("bad.song", b.text);
        FAIL() << "compiled";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("bad.song:" + std::to_string(b.line) + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(b.says), std::string::npos) << message;
    }
}

}  // namespace
