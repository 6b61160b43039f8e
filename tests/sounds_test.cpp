// The digitised effects in the built archive. Each is a Creative Voice file
// that an independent decoder, sox, reads as 8-bit mono sound; it is heard
// (not silent, not flat against the rails), loads whole (under 64K), and is
// no longer than the moment the game plays it in allows. mkdata --wav
// writes the same samples out for listening.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "kit/archive.h"
#include "support/archive_writer.h"
#include "support/command.h"
#include "support/run_game.h"

namespace {

struct effect {
    const char* name;
    double min_seconds;
    double max_seconds;  // exclusive
};

// The game waits on most of these, so their lengths are the game's pace.
const effect kEffects[] = {
    {"boom2", 0.5, 2.0},
    {"boing", 0.3, 1.2},   // "no_bonus"; the bonus screen waits for it
    {"plunk", 0.1, 0.8},   // four in a row, each waited for, as the first boss comes in
    {"drum", 0.05, 0.4},   // every ball split
    {"poink", 0.05, 0.5},  // every alien shot
    {"gameover", 0.8, 2.5},
    {"riff1-2", 1.2, 2.0},  // with the 120-frame victory dance, 1.71 s
    {"riff2", 1.2, 2.0},
    {"bounc", 0.03, 0.25},  // every bounce of every ball
    // Each step of the bonus count waits for "dunt!" and 10 frames more; six
    // men must count up in under two and a half seconds.
    {"dunt!", 0.05, 0.25},
    {"laugh3", 0.8, 2.5},
    {"heart", 0.2, 0.8},  // three beats, half a second apart
    {"death1", 0.2, 1.0},  // the round restarts only when the cry has ended
    {"death2", 0.2, 1.0},
    {"death3", 0.2, 1.0},
    {"death4", 0.2, 1.0},
};

void PrintTo(const effect& e, std::ostream* os) { *os << e.name; }

// One block of sound data, as the game's effects are written.
struct voc {
    std::string error;  // empty when the layout is right
    unsigned rate = 0;
    std::string samples;
};

unsigned byte(const std::string& b, size_t i) { return static_cast<uint8_t>(b[i]); }

voc read_voc(const std::string& b) {
    voc v;
    const std::string magic = std::string("Creative Voice File") + '\x1A';
    if (b.size() < 26 + 4 + 2 + 1) return {"too short"};
    if (b.compare(0, magic.size(), magic) != 0) return {"no magic"};
    if (byte(b, 20) + 256 * byte(b, 21) != 26) return {"header size is not 26"};
    const unsigned version = byte(b, 22) + 256 * byte(b, 23);
    if (version != 0x010A) return {"version is not 1.10"};
    if (byte(b, 24) + 256 * byte(b, 25) != ((~version + 0x1234) & 0xFFFF)) return {"bad checksum"};
    if (byte(b, 26) != 1) return {"first block is not sound data"};
    const size_t length = byte(b, 27) + 256 * byte(b, 28) + 65536 * byte(b, 29);
    if (30 + length + 1 != b.size()) return {"block length does not reach the terminator"};
    if (b.back() != 0) return {"no terminator block"};
    if (byte(b, 31) != 0) return {"not 8-bit unsigned"};
    v.rate = 1000000 / (256 - byte(b, 30));
    v.samples = b.substr(32, length - 2);
    return v;
}


bool have_sox() { return run_command("sox --version 2>&1").find("SoX") != std::string::npos; }

class Effect : public ::testing::TestWithParam<effect> {
protected:
    void SetUp() override {
        ASSERT_GT(STARTRESOURCE(BRAMBLEJACK_DATA_FILE), 0) << BRAMBLEJACK_DATA_FILE;
        file_ = std::string(GetParam().name) + ".voc";
        long length = 0;
        uint8_t* block = load_element(file_.c_str(), &length);
        close_resource();
        ASSERT_NE(block, nullptr) << file_ << " is missing, empty or too long to load whole";
        bytes_.assign(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
        release_block(block);
        dir_ = make_temp_dir();
        path_ = write_raw(dir_ + "/" + file_, bytes_);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::string file_, bytes_, dir_, path_;
};

TEST_P(Effect, IsOneBlockOfEightBitSoundThatLoadsWhole) {
    EXPECT_LT(bytes_.size(), 65536u);
    const voc v = read_voc(bytes_);
    ASSERT_EQ(v.error, "");
    EXPECT_GE(v.rate, 11025u);
    // Flat against 0 or 255 for more than a moment is clipping, not sound.
    size_t at_rails = 0;
    for (char c : v.samples) at_rails += (c == '\0' || c == '\xFF') ? 1 : 0;
    EXPECT_LT(static_cast<double>(at_rails), 0.01 * static_cast<double>(v.samples.size()));
}

TEST_P(Effect, SoxHearsMonoSoundOfTheRightLength) {
    ASSERT_TRUE(have_sox()) << "sox is needed to decode the effects (./check installs it)";
    const voc v = read_voc(bytes_);
    ASSERT_EQ(v.error, "");
    const std::string info = run_command("sox --i '" + path_ + "' 2>&1");
    EXPECT_EQ(sox_field(info, "Channels"), 1.0) << info;
    EXPECT_GE(sox_field(info, "Sample Rate"), 11025.0) << info;
    EXPECT_NE(info.find("8-bit Unsigned"), std::string::npos) << info;

    const std::string stat = run_command("sox '" + path_ + "' -n stat 2>&1");
    EXPECT_EQ(sox_field(stat, "Samples read"), static_cast<double>(v.samples.size())) << stat;
    const double seconds = sox_field(stat, "Length (seconds)");
    EXPECT_GE(seconds, GetParam().min_seconds) << stat;
    EXPECT_LT(seconds, GetParam().max_seconds) << stat;
    EXPECT_GT(sox_field(stat, "RMS     amplitude"), 0.05) << stat;
    EXPECT_GT(sox_field(stat, "Maximum amplitude"), 0.3) << stat;
}

std::string test_name(const ::testing::TestParamInfo<effect>& info) {
    std::string n;
    for (const char* c = info.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, Effect, ::testing::ValuesIn(kEffects), test_name);

uint32_t le32(const std::string& b, size_t i) {
    return byte(b, i) | (byte(b, i + 1) << 8) | (byte(b, i + 2) << 16) | (byte(b, i + 3) << 24);
}

// The data chunk of an 8-bit mono PCM WAV file at the given rate; empty when
// the file is not one.
std::string wav_data(const std::string& w, unsigned rate) {
    if (w.size() < 44 || w.compare(0, 4, "RIFF") != 0 || w.compare(8, 8, "WAVEfmt ") != 0) return "";
    if (le32(w, 16) != 16 || (le32(w, 20) & 0xFFFF) != 1 || le32(w, 20) >> 16 != 1) return "";
    if (le32(w, 24) != rate || (le32(w, 32) >> 16) != 8) return "";
    if (w.compare(36, 4, "data") != 0 || 44 + le32(w, 40) > w.size()) return "";
    return w.substr(44, le32(w, 40));
}

TEST(EffectWavs, HoldTheSamplesOfEveryEffectAndNothingElse) {
    ASSERT_TRUE(have_sox());
    const std::string dir = make_temp_dir();
    const std::string out = run_command(std::string("'") + BRAMBLEJACK_MKDATA + "' --assets '" + BRAMBLEJACK_SOURCE_DIR +
                                "/assets' --wav '" + dir + "' 2>&1; echo exit=$?");
    ASSERT_NE(out.find("exit=0"), std::string::npos) << out;

    std::set<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator(dir)) written.insert(e.path().filename().string());
    std::set<std::string> expected;
    for (const effect& e : kEffects) expected.insert(std::string(e.name) + ".wav");
    EXPECT_EQ(written, expected);

    ASSERT_GT(STARTRESOURCE(BRAMBLEJACK_DATA_FILE), 0);
    for (const effect& e : kEffects) {
        SCOPED_TRACE(e.name);
        long length = 0;
        uint8_t* block = load_element((std::string(e.name) + ".voc").c_str(), &length);
        ASSERT_NE(block, nullptr);
        const voc v = read_voc(std::string(reinterpret_cast<const char*>(block), static_cast<size_t>(length)));
        release_block(block);
        ASSERT_EQ(v.error, "");
        const std::string path = dir + "/" + e.name + ".wav";
        const std::string data = wav_data(read_file(path), v.rate);
        EXPECT_TRUE(data == v.samples) << path << " holds " << data.size() << " bytes of sound, the effect "
                                       << v.samples.size();
        const std::string stat = run_command("sox '" + path + "' -n stat 2>&1");
        EXPECT_EQ(sox_field(stat, "Samples read"), static_cast<double>(v.samples.size())) << stat;
    }
    close_resource();
    std::filesystem::remove_all(dir);
}

}  // namespace
