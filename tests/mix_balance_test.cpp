// The game's sound as a player hears it: the stage song and every named
// sound rendered through the real mixer at the levels the sound manager
// sets, written to WAV files and measured with sox, second by second. No
// effect may drown the song or vanish under it, and nothing may clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/archive.h"
#include "kit/audio_kit.h"
#include "kit/sound_kit.h"
#include "kit/worx.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "support/archive_writer.h"
#include "support/command.h"

namespace {

using samples = std::vector<int16_t>;

// Takes interleaved stereo, two samples a frame. A failed open marks the test as failed but leaves
// only this helper, so the caller still runs on.
void write_wav(const std::string& path, const samples& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // WAV numbers go low byte first: put(0x1234, 2) writes 0x34, then 0x12.
    const auto put = [f](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(v >> (8 * i) & 0xFF), f);
    };
    const auto data = static_cast<uint32_t>(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts all that follows it: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of the
    // data chunk's header, then the samples.
    put(36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(platform::kAudioRate, 4);
    // Bytes a second: two channels of two bytes make 4 bytes a frame, which is also the block size
    // written next.
    put(platform::kAudioRate * 4, 4);
    put(4, 2);
    put(16, 2);
    std::fwrite("data", 1, 4, f);
    put(data, 4);
    for (int16_t v : s) put(static_cast<uint16_t>(v), 2);
    std::fclose(f);
}

// sox's RMS and peak of seconds [from, from + length) of a WAV file.
struct level {
    double rms = 0;
    double peak = 0;
};

// sox writes its stat report to the error stream, so the command folds that into the output that
// is searched for the two fields.
level measure(const std::string& wav, double from, double length) {
    char trim[64];
    std::snprintf(trim, sizeof trim, " trim %.3f %.3f", from, length);
    const std::string report = run_command("sox " + wav + " -n" + trim + " stat 2>&1");
    return {sox_field(report, "RMS     amplitude"), sox_field(report, "Maximum amplitude")};
}

// Amplitude ratio to decibels: 0.5 gives about -6, 2 about +6. A silent sound gives minus infinity
// and so fails any lower bound.
double db(double ratio) { return 20.0 * std::log10(ratio); }

class MixBalance : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip leaves before anything is set up, yet gtest still calls TearDown, which is why
        // that checks manager and dir before using them.
        if (run_command("sox --version 2>&1").find("SoX") == std::string::npos) {
            GTEST_SKIP() << "sox measures the mix";
        }
        dir = make_temp_dir();
        platform::config cfg;
        cfg.headless = true;
        platform::start(cfg, nullptr);
        set_sound_kit(&kit);
        // The global and the fixture's pointer name the same manager. It is in place before
        // define_sounds() runs.
        game_snd_manager = manager = new snd_manager(BRAMBLEJACK_DATA_FILE);
        define_sounds();
        sound_on = 1;
    }
    void TearDown() override {
        if (manager != nullptr) {
            manager->reset();
            manager->stop_song();
            delete manager;
            game_snd_manager = nullptr;
        }
        close_resource();
        // kit is a member of the fixture and dies after TearDown, so the global pointer to it must
        // be withdrawn here.
        set_sound_kit(nullptr);
        sound_on = 0;
        card_present = 0;
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Ticks of the game's clock: the manager steps its sounds, the output
    // pulls a tick of frames.
    samples ticks(int n) {
        // Two samples a frame for n ticks. At 70 ticks a second, ticks(700) returns ten seconds.
        samples out(static_cast<size_t>(n) * 2 * platform::kAudioFramesPerTick);
        for (int t = 0; t < n; ++t) {
            manager->doit();
            kit.mix(out.data() + static_cast<size_t>(t) * 2 * platform::kAudioFramesPerTick,
                    platform::kAudioFramesPerTick);
        }
        return out;
    }

    audio_kit kit{true};
    snd_manager* manager = nullptr;
    std::string dir;
};

}  // namespace

TEST_F(MixBalance, EveryEffectSitsWithTheStageSong) {
    // The song alone: ten seconds, measured second by second.
    manager->play_song("1.cmf");
    const std::string song_wav = dir + "/song.wav";
    write_wav(song_wav, ticks(10 * 70));
    std::vector<double> per_second;
    for (int s = 0; s < 10; ++s) per_second.push_back(measure(song_wav, s, 1).rms);
    std::vector<double> sorted = per_second;
    std::sort(sorted.begin(), sorted.end());
    // The sixth of the ten sorted seconds stands for the song's level, so that one very quiet or
    // very loud second doesn't move the yardstick for the effects.
    const double song = sorted[sorted.size() / 2];
    const double song_peak = measure(song_wav, 0, 10).peak;
    std::printf("song: RMS %.3f, peak %.2f\n", song, song_peak);
    // As plain ratios the bounds are about 0.35 and 2 times the middle second.
    for (int s = 0; s < 10; ++s) {
        // Heard all through, at an even level.
        EXPECT_GT(db(per_second[s] / song), -9.0) << "second " << s;
        EXPECT_LT(db(per_second[s] / song), 6.0) << "second " << s;
    }
    manager->stop_song();

    // Each sound alone, over the time it sounds.
    const char* const kSounds[] = {"bounce",  "explosion", "jmp_score",  "floor_score", "slowshld",
                                   "bosshit", "alien_die", "unfreez",    "ball_split",  "jump",
                                   "fire",    "snot_fire", "no_bonus",   "bonus",       "sweep_down",
                                   "hichirp"};
    for (const char* name : kSounds) {
        manager->reset();
        ticks(35);  // the last sound's tail dies away
        manager->play_sound(name);
        int length = 0;
        samples heard;
        // Runs until both the manager and the voice output are idle, for three seconds at most.
        // The length == 0 term forces one tick, so there is always something to write and measure.
        while (length < 3 * 70 &&
               (manager->sound_playing(nullptr) != 0 || VOCPLAYING() != 0 || length == 0)) {
            const samples one = ticks(1);
            heard.insert(heard.end(), one.begin(), one.end());
            ++length;
        }
        const std::string wav = dir + "/" + name + ".wav";
        write_wav(wav, heard);
        // Only the ticks in which the sound played are measured; trailing silence would pull its
        // RMS down. The bounds below are about a quarter and two and a half times the song's RMS.
        const level l = measure(wav, 0, length / 70.0);
        EXPECT_GT(db(l.rms / song), -12.0) << name << " vanishes under the song";
        EXPECT_LT(db(l.rms / song), 8.0) << name << " drowns the song";
        std::printf("%-12s %5.1f dB against the song, peak %.2f\n", name, db(l.rms / song), l.peak);
    }
    // These are started with play_voc() instead of by sound name, so VOCPLAYING() alone tells when
    // one has ended. The cap is four seconds.
    for (const char* voice : {"death1", "death2", "death3", "death4", "gameover", "riff2", "laugh3"}) {
        manager->reset();
        ticks(35);
        manager->play_voc(voice);
        int length = 0;
        samples heard;
        while (length < 4 * 70 && (VOCPLAYING() != 0 || length == 0)) {
            const samples one = ticks(1);
            heard.insert(heard.end(), one.begin(), one.end());
            ++length;
        }
        const std::string wav = dir + "/" + voice + ".wav";
        write_wav(wav, heard);
        const level l = measure(wav, 0, length / 70.0);
        EXPECT_GT(db(l.rms / song), -12.0) << voice << " vanishes under the song";
        EXPECT_LT(db(l.rms / song), 8.0) << voice << " drowns the song";
        std::printf("%-12s %5.1f dB against the song, peak %.2f\n", voice, db(l.rms / song), l.peak);
    }

    // Over the song, the loudest effects one after the other never clip.
    manager->reset();
    manager->play_song("1.cmf");
    samples together = ticks(35);
    for (const char* voice : {"death3", "death4", "death1", "riff2", "gameover", "laugh3", "boom2"}) {
        manager->play_voc(voice);
        // No forced first tick here: the song is already in the buffer, and a voice that isn't
        // playing simply adds nothing.
        for (int t = 0; t < 4 * 70 && VOCPLAYING() != 0; ++t) {
            const samples one = ticks(1);
            together.insert(together.end(), one.begin(), one.end());
        }
    }
    const std::string mix_wav = dir + "/together.wav";
    write_wav(mix_wav, together);
    // size() / 2 is the number of stereo frames, and over the rate that gives the length in
    // seconds.
    const level mix = measure(mix_wav, 0, double(together.size() / 2) / platform::kAudioRate);
    // sox scales full amplitude to 1, so a 16-bit sample at its limit of 32767 reads as 0.99997
    // and fails.
    EXPECT_LT(mix.peak, 0.999) << "the mix clips";
    std::printf("song with the loudest effects: peak %.2f (song alone %.2f)\n", mix.peak, song_peak);
}
