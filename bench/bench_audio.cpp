// The mixer making one second of sound (44,100 frames, pulled 630 at a time
// as the frame clock does), with nothing, each source alone, and everything
// at once: a six-voice song, an effect note on the FM channel, a digitised
// effect and the speaker. The audio thread must keep well ahead of the
// device, so a second of sound should take a small part of a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/mixer.h"
#include "kit/worx.h"
#include "platform/platform.h"

namespace {

std::string le(unsigned v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

// Six MIDI channels hold a chord for two seconds, then round again.
std::string six_voice_song() {
    const std::string instrument("\x21\x21\x10\x00\xF2\xF2\x44\x45\x00\x00\x06\0\0\0\0\0", 16);
    std::string music;
    const int notes[6] = {48, 55, 60, 64, 67, 72};
    for (int c = 0; c < 6; ++c) music += std::string{'\0', static_cast<char>(0xC0 | c), '\0'};
    for (int c = 0; c < 6; ++c) {
        music += std::string{'\0', static_cast<char>(0x90 | c), static_cast<char>(notes[c]), 127};
    }
    // 240 ticks (two seconds at 120 a second) as a MIDI number: 0x81 0x70.
    for (int c = 0; c < 6; ++c) {
        music += std::string(c == 0 ? "\x81\x70" : "\0", c == 0 ? 2 : 1);
        music += std::string{static_cast<char>(0x90 | c), static_cast<char>(notes[c]), '\0'};
    }
    music += std::string("\0\xFF\x2F\0", 4);
    std::string s = "CTMF" + le(0x0101, 2) + le(40, 2) + le(56, 2) + le(60, 2) + le(120, 2) +
                    le(0, 6) + std::string(6, '\x01') + std::string(10, '\0') + le(1, 2) +
                    le(120, 2);
    return s + instrument + music;
}

// Five seconds of an 11,025 Hz 8-bit effect.
std::string effect() {
    std::string data;
    for (int i = 0; i < 55125; ++i) data += static_cast<char>(128 + (i * 7 % 61) - 30);
    return std::string("Creative Voice File\x1a", 20) + le(26, 2) + le(0x010A, 2) + le(0x1129, 2) +
           '\x09' + le(static_cast<unsigned>(data.size() + 12), 3) + le(11025, 4) + "\x08\x01" +
           le(0, 6) + data + '\0';
}

enum source : unsigned { song = 1, fm = 2, voc = 4, speaker = 8 };

void mix_one_second(benchmark::State& state, unsigned sources) {
    const std::string song_image = six_voice_song();
    const std::string voc_image = effect();
    mixer m;
    if (sources & song) {
        auto loaded = song_player::load(reinterpret_cast<const uint8_t*>(song_image.data()),
                                        song_image.size());
        if (loaded == nullptr) {
            state.SkipWithError("the song doesn't load");
            return;
        }
        m.song().play(std::move(loaded));
    }
    if (sources & fm) m.fm().go_note(1, 60, 127);
    if (sources & speaker) speaker_sound(880);
    std::vector<int16_t> out(2 * platform::kAudioFramesPerTick);
    for (auto _ : state) {
        if ((sources & voc) && !m.voc().playing()) {
            m.voc().start(reinterpret_cast<const uint8_t*>(voc_image.data()), voc_image.size());
        }
        for (int tick = 0; tick < platform::kTicksPerSecond; ++tick) {
            m.mix(out.data(), platform::kAudioFramesPerTick);
        }
        benchmark::DoNotOptimize(out.data());
    }
    speaker_nosound();
}

void BM_MixSecondSilent(benchmark::State& state) { mix_one_second(state, 0); }
void BM_MixSecondSong(benchmark::State& state) { mix_one_second(state, song); }
void BM_MixSecondFmNote(benchmark::State& state) { mix_one_second(state, fm); }
void BM_MixSecondVoc(benchmark::State& state) { mix_one_second(state, voc); }
void BM_MixSecondSpeaker(benchmark::State& state) { mix_one_second(state, speaker); }
void BM_MixSecondEverything(benchmark::State& state) {
    mix_one_second(state, song | fm | voc | speaker);
}

}  // namespace

BENCHMARK(BM_MixSecondSilent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSecondSong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSecondFmNote)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSecondVoc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSecondSpeaker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSecondEverything)->Unit(benchmark::kMillisecond);
