// Converts 16-bit sound of 1,000 to 192,000 Hz, one or two channels, to the
// output's 44,100 Hz stereo: a windowed-sinc filter worked out and run in
// integers only, so that every build and every machine gives the same
// samples and a replay sounds the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class resampler {
public:
    static constexpr int kOutputRate = 44100;

    // What put() takes from now on; whatever was held is dropped. False
    // when the format can't be converted.
    bool set_input(int rate, int channels);
    void put(const int16_t* samples, int frames);
    // The input has ended: what the filter holds back comes out too.
    void flush();
    // Up to frames stereo frames; the number given.
    int get(int16_t* stereo, int frames);
    void clear();

private:
    struct table {
        table(int64_t num, int64_t den);
        int taps = 0;               // input frames each output frame is made of
        std::vector<int32_t> rows;  // taps coefficients (1.0 = 32768) for each phase
    };

    size_t held() const { return in_.size() / static_cast<size_t>(channels_); }

    int rate_ = 0;
    int channels_ = 0;
    std::shared_ptr<const table> table_;
    std::vector<int16_t> in_;  // the frames held, interleaved
    size_t at_ = 0;            // the last held frame at or before the output's instant
    int64_t phase_ = 0;        // how far past it, in 1/44,100ths of an input frame
    size_t end_ = SIZE_MAX;    // after flush(): the frame after the last one put
};
