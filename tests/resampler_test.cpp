// The resampler that brings the digitised effects to 44,100 Hz stereo: its
// length, its level, what it lets through and what it keeps out, and that
// the way the sound is handed in and out changes nothing.
#include "kit/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using samples = std::vector<int16_t>;
constexpr int kOut = resampler::kOutputRate;
constexpr double kPi = 3.14159265358979323846;

// All of the input in PUT frames at a time, then a flush, read GET frames
// at a time.
samples convert(int rate, int channels, const samples& in, int put = 1 << 30, int get = 1 << 30) {
    resampler r;
    EXPECT_TRUE(r.set_input(rate, channels));
    samples out;
    std::vector<int16_t> buffer;
    const int frames = static_cast<int>(in.size()) / channels;
    auto drain = [&] {
        for (;;) {
            buffer.assign(2 * static_cast<size_t>(std::min(get, 1 << 16)), 0);
            const int n = r.get(buffer.data(), std::min(get, 1 << 16));
            out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * n);
            if (n == 0) return;
        }
    };
    for (int at = 0; at < frames; at += put) {
        r.put(in.data() + static_cast<size_t>(at) * channels, std::min(put, frames - at));
        drain();
    }
    r.flush();
    drain();
    return out;
}

samples tone(int rate, int channels, double hz, int frames, double level = 16000) {
    samples s;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(level * std::sin(2 * kPi * hz * i / rate)));
        for (int c = 0; c < channels; ++c) s.push_back(c == 0 ? v : int16_t{0});
    }
    return s;
}

// The amplitude of one frequency in one channel of the middle half of a
// 44,100 Hz stereo stream.
double amplitude(const samples& s, double hz, int channel = 0) {
    const size_t frames = s.size() / 2;
    double re = 0;
    double im = 0;
    for (size_t i = frames / 4; i < 3 * frames / 4; ++i) {
        re += s[2 * i + channel] * std::cos(2 * kPi * hz * double(i) / kOut);
        im += s[2 * i + channel] * std::sin(2 * kPi * hz * double(i) / kOut);
    }
    return 2 * std::hypot(re, im) / double(frames / 2);
}

TEST(Resampler, EveryRateKeepsTheLengthAndTheLevelOfItsSound) {
    for (int rate : {1000, 8000, 11025, 22050, 44100, 48000, 96000, 192000}) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channel(s)");
            const int frames = rate / 2 + 7;
            samples in;
            for (int i = 0; i < frames; ++i) {
                in.push_back(12345);
                if (channels == 2) in.push_back(-23456);
            }
            const samples out = convert(rate, channels, in);
            // One output frame for each output instant within the input.
            const long long want = (static_cast<long long>(frames) * kOut + rate - 1) / rate;
            ASSERT_EQ(static_cast<long long>(out.size() / 2), want);
            // A steady level comes out exactly, away from the two ends.
            // The filter reaches 18 input frames each way, or 18 output frames.
            const size_t edge = 18 * kOut / std::min(rate, kOut) + 20;
            for (size_t i = edge; i + edge < out.size() / 2; ++i) {
                ASSERT_EQ(out[2 * i], 12345) << "frame " << i;
                ASSERT_EQ(out[2 * i + 1], channels == 2 ? -23456 : 12345) << "frame " << i;
            }
        }
    }
}

TEST(Resampler, TheOutputsOwnRatePassesUnchanged) {
    samples in;
    for (int i = 0; i < 5000; ++i) in.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
    const samples out = convert(kOut, 1, in);
    ASSERT_EQ(out.size(), 2 * in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[2 * i], in[i]) << i;
        ASSERT_EQ(out[2 * i + 1], in[i]) << i;
    }
}

TEST(Resampler, ATonePassesAndItsImagesAndAliasesStayOut) {
    struct tone_case {
        int rate;
        double hz;        // played
        double unwanted;  // where a poor filter would leave some of it; 0: nowhere
    };
    // Heard: within 0.1 dB, its image 60 dB down.
    for (const tone_case t : {tone_case{8000, 1000, 7000},
                              {11025, 1000, 10025},
                              {22050, 3000, 19050},
                              {48000, 1000, 0},
                              {192000, 5000, 0}}) {
        SCOPED_TRACE(testing::Message() << t.hz << " Hz at " << t.rate << " Hz");
        const samples out = convert(t.rate, 2, tone(t.rate, 2, t.hz, t.rate));
        EXPECT_NEAR(amplitude(out, t.hz), 16000, 16000 * 0.012);
        if (t.unwanted != 0) EXPECT_LT(amplitude(out, t.unwanted), 16);
        EXPECT_EQ(amplitude(out, t.hz, 1), 0) << "the silent channel stays silent";
    }
    // Above what 44,100 Hz can hold: not folded back, 60 dB down.
    for (const tone_case t :
         {tone_case{96000, 30000, 44100 - 30000}, {192000, 40000, 44100 - 40000}}) {
        SCOPED_TRACE(testing::Message() << t.hz << " Hz at " << t.rate << " Hz");
        const samples out = convert(t.rate, 1, tone(t.rate, 1, t.hz, t.rate));
        EXPECT_LT(amplitude(out, t.unwanted), 16);
    }
}

TEST(Resampler, FullScaleSoundIsClippedNeverWrappedAround) {
    samples in;
    for (int i = 0; i < 8000; ++i) in.push_back(i % 80 < 40 ? 32767 : -32768);
    const samples out = convert(8000, 1, in);
    for (size_t i = 100; i + 100 < out.size() / 2; ++i) {
        // Each output frame keeps the sign of the input at its instant,
        // away from the edges where it crosses.
        const size_t at = i * 8000 / kOut;
        if (at % 40 < 3 || at % 40 > 37) continue;
        ASSERT_EQ(out[2 * i] > 0, in[at] > 0) << "frame " << i;
    }
}

TEST(Resampler, HowTheSoundIsHandedInAndOutChangesNothing) {
    for (int rate : {8000, 22050, 48000}) {
        SCOPED_TRACE(rate);
        const samples in = tone(rate, 2, 440, 9000);
        const samples whole = convert(rate, 2, in);
        for (auto [put, get] : {std::pair{1, 1}, {512, 630}, {333, 1}, {1, 4096}}) {
            EXPECT_EQ(convert(rate, 2, in, put, get), whole) << put << " in, " << get << " out";
        }
    }
}

TEST(Resampler, AFormatItCannotConvertGivesNothing) {
    for (auto [rate, channels] : {std::pair{999, 1}, {192001, 1}, {8000, 0}, {8000, 3}, {0, 2}}) {
        resampler r;
        EXPECT_FALSE(r.set_input(rate, channels)) << rate << " Hz, " << channels;
        const int16_t in[8] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
        r.put(in, 4);
        r.flush();
        int16_t out[64];
        EXPECT_EQ(r.get(out, 32), 0);
    }
    // A good format after a bad one works.
    resampler r;
    EXPECT_FALSE(r.set_input(50, 1));
    EXPECT_TRUE(r.set_input(8000, 1));
}

}  // namespace
