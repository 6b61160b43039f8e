#include "kit/resampler.h"

#include <algorithm>
#include <memory>

namespace {

// Fixed point with 30 fraction bits: what the filter is worked out in.
constexpr int64_t kOne = int64_t{1} << 30;
constexpr int64_t kPi = 3373259426;  // pi * 2^30
constexpr int kPhases = 256;         // output instants between two input frames
constexpr int kZeroCrossings = 16;   // of the sinc on each side, at the narrower cutoff
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;

// sin(pi * u), u and the result with 30 fraction bits.
int64_t sin_pi(int64_t u) {
    int64_t r = u % (2 * kOne);  // into (-2, 2), then [-1, 1)
    if (r >= kOne) r -= 2 * kOne;
    if (r < -kOne) r += 2 * kOne;
    if (r > kOne / 2) r = kOne - r;  // sin(pi - x) = sin(x)
    if (r < -kOne / 2) r = -kOne - r;
    const int64_t x = r * kPi >> 30;  // |x| <= pi / 2
    const int64_t x2 = x * x >> 30;
    int64_t term = x;
    int64_t sum = x;
    for (int n = 1; n <= 7; ++n) {  // the next term is below the last bit
        term = -(term * x2 >> 30) / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// a / b rounded to nearest, halves away from zero; b > 0.
int64_t div_round(int64_t a, int64_t b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

// The filter's shape, the same at every rate: sinc(u) under Blackman's
// window, for u from 0 to kZeroCrossings in kSteps steps each, 30 fraction
// bits. Worked out once.
constexpr int kSteps = 512;
const std::vector<int64_t>& shape() {
    static const std::vector<int64_t> table = [] {
        std::vector<int64_t> t(kZeroCrossings * kSteps + 1);
        for (size_t i = 0; i < t.size(); ++i) {
            const int64_t u = static_cast<int64_t>(i) * (kOne / kSteps);
            const int64_t sinc = u == 0 ? kOne : (sin_pi(u) << 30) / (u * (kPi >> 8) >> 22);
            const int64_t x = u / kZeroCrossings;
            const int64_t window = 450971566                                   // 0.42
                                   + (536870912 * sin_pi(x + kOne / 2) >> 30)  // 0.5 cos(pi x)
                                   +
                                   (85899346 * sin_pi(2 * x + kOne / 2) >> 30);  // 0.08 cos(2 pi x)
            t[i] = sinc * window >> 30;
        }
        return t;
    }();
    return table;
}

// The shape at u (30 fraction bits), between its steps in a straight line.
int64_t shape_at(int64_t u) {
    if (u < 0) u = -u;
    if (u >= kZeroCrossings * kOne) return 0;
    const std::vector<int64_t>& t = shape();
    const int64_t at = u * kSteps;
    const size_t i = static_cast<size_t>(at >> 30);
    return t[i] + ((t[i + 1] - t[i]) * (at & (kOne - 1)) >> 30);
}

}  // namespace

// The cutoff is num / den of the input's Nyquist frequency: all of it at
// the output's own rate (the filter is then the identity), a little below
// it when the input is slower, so that its images stay out, and the
// output's when the input is faster. One row of taps for each of kPhases
// + 1 instants: the last is the next frame's, which the last phase leans
// on.
resampler::table::table(int64_t num, int64_t den) {
    const int half = static_cast<int>((kZeroCrossings * den + num - 1) / num);
    taps = 2 * half;
    rows.resize(static_cast<size_t>(kPhases + 1) * static_cast<size_t>(taps));
    std::vector<int64_t> h(static_cast<size_t>(taps));
    for (int p = 0; p <= kPhases; ++p) {
        int64_t sum = 0;
        for (int k = 0; k < taps; ++k) {
            // How far the tap's frame is from the output's instant, in
            // 1/kPhases of a frame.
            const int64_t t = int64_t{k - half + 1} * kPhases - p;
            h[static_cast<size_t>(k)] = shape_at(t * num * (kOne / kPhases) / den);
            sum += h[static_cast<size_t>(k)];
        }
        // Each phase passes a steady level exactly as it is.
        int32_t* row = &rows[static_cast<size_t>(p) * static_cast<size_t>(taps)];
        int32_t total = 0;
        int biggest = 0;
        for (int k = 0; k < taps; ++k) {
            row[k] = static_cast<int32_t>(div_round(h[static_cast<size_t>(k)] * 32768, sum));
            total += row[k];
            if (row[k] > row[biggest]) biggest = k;
        }
        row[biggest] += 32768 - total;
    }
}

bool resampler::set_input(int rate, int channels) {
    if (rate == rate_ && channels == channels_ && rate_ != 0) {
        clear();
        return true;
    }
    rate_ = channels_ = 0;
    if (rate < kMinRate || rate > kMaxRate || channels < 1 || channels > 2) {
        table_.reset();
        return false;
    }
    // Every slower rate has the same filter, and so has the output's own:
    // only a faster one needs its own, so a damaged effect that changes its
    // rate at every block costs little.
    static const auto slower = std::make_shared<const table>(9, 10);
    static const auto same = std::make_shared<const table>(1, 1);
    if (rate < kOutputRate) {
        table_ = slower;
    } else if (rate == kOutputRate) {
        table_ = same;
    } else {
        table_ = std::make_shared<const table>(9 * int64_t{kOutputRate}, 10 * int64_t{rate});
    }
    rate_ = rate;
    channels_ = channels;
    clear();
    return true;
}

void resampler::clear() {
    in_.clear();
    end_ = SIZE_MAX;
    phase_ = 0;
    if (rate_ == 0) return;
    // Silence before the first frame, so that the first output instant has
    // its taps.
    const size_t half = static_cast<size_t>(table_->taps / 2);
    in_.assign((half - 1) * static_cast<size_t>(channels_), 0);
    at_ = half - 1;
}

void resampler::put(const int16_t* samples, int frames) {
    if (rate_ == 0 || frames <= 0 || end_ != SIZE_MAX) return;
    // What no output frame still needs goes.
    const size_t first = at_ + 1 - static_cast<size_t>(table_->taps / 2);
    in_.erase(in_.begin(),
              in_.begin() + static_cast<std::ptrdiff_t>(first * static_cast<size_t>(channels_)));
    at_ -= first;
    in_.insert(in_.end(), samples,
               samples + static_cast<size_t>(frames) * static_cast<size_t>(channels_));
}

void resampler::flush() {
    if (rate_ == 0 || end_ != SIZE_MAX) return;
    end_ = held();
    in_.resize(in_.size() + static_cast<size_t>(table_->taps / 2 * channels_), 0);
}

int resampler::get(int16_t* stereo, int frames) {
    if (rate_ == 0) return 0;
    const int taps = table_->taps;
    const size_t half = static_cast<size_t>(taps / 2);
    const size_t channels = static_cast<size_t>(channels_);
    int done = 0;
    while (done < frames && at_ < end_ && at_ + half < held()) {
        // The output's instant lies between two phases of the table: both
        // are worked out and weighed by how near each is.
        const int64_t between = phase_ * kPhases;
        const size_t p = static_cast<size_t>(between / kOutputRate);
        const int64_t near = between % kOutputRate;
        const int32_t* row = &table_->rows[p * static_cast<size_t>(taps)];
        const int32_t* next = row + taps;
        const int16_t* x = &in_[(at_ + 1 - half) * channels];
        for (size_t c = 0; c < channels; ++c) {
            int64_t a = 0;
            int64_t b = 0;
            for (int k = 0; k < taps; ++k) {
                const int64_t v = x[static_cast<size_t>(k) * channels + c];
                a += v * row[k];
                b += v * next[k];
            }
            const int64_t v =
                div_round(a * (kOutputRate - near) + b * near, int64_t{kOutputRate} << 15);
            stereo[2 * done + static_cast<int>(c)] =
                static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
        }
        if (channels == 1) stereo[2 * done + 1] = stereo[2 * done];
        ++done;
        phase_ += rate_;
        at_ += static_cast<size_t>(phase_ / kOutputRate);
        phase_ %= kOutputRate;
    }
    return done;
}
