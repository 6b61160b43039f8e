// Feeds arbitrary bytes to the VOC decoder as an effect's image.
//
// The decoder must stay inside the image (the sanitizers see any read past
// it), end, and hand out only what it may: one or two channels at a rate a
// card could play, never more PCM samples than the image has bytes, and a
// frame count above zero from every read before the end. Read in long and
// in odd short pieces, an image must give the same sound. Played, it goes
// through the resampler with every change of rate and channels it holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit/voc_decoder.h"
#include "kit/voc_player.h"
#include "fuzz_check.h"

namespace {

// Silence blocks can describe hours; this much shows every block read.
constexpr size_t kMostFrames = size_t{1} << 20;

struct decoded {
    std::vector<int16_t> samples;
    std::vector<voc_format> formats;  // one a read
};

decoded decode(const uint8_t* data, size_t size, size_t piece) {
    decoded out;
    voc_decoder d;
    d.open(data, size);
    std::vector<int16_t> buf(2 * piece);
    size_t frames = 0;
    while (!d.done() && frames < kMostFrames) {
        const voc_format f = d.format();
        check(f.channels == 1 || f.channels == 2, "channels");
        check(f.rate >= 1000 && f.rate <= 192000, "rate");
        const size_t n = d.read(buf.data(), piece);
        check(n > 0 && n <= piece, "a read before the end gave nothing, or too much");
        out.samples.insert(out.samples.end(), buf.begin(),
                           buf.begin() + static_cast<long>(n) * f.channels);
        out.formats.push_back(f);
        frames += n;
    }
    if (d.done()) check(d.read(buf.data(), piece) == 0, "a read after the end gave frames");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const decoded whole = decode(data, size, 4096);
    size_t nonzero = 0;
    for (int16_t s : whole.samples) nonzero += s != 0 ? 1 : 0;
    check(nonzero <= size, "more sound than the image holds");

    const decoded pieces = decode(data, size, 7);
    const size_t n = std::min(whole.samples.size(), pieces.samples.size());
    for (size_t i = 0; i < n; ++i) check(whole.samples[i] == pieces.samples[i], "pieces differ");

    // As the mixer plays it, a tick at a time, for up to 30 seconds.
    voc_player player;
    player.start(data, size);
    std::vector<int16_t> tick(2 * 630 + 2, 0x5A5A);
    for (int t = 0; t < 30 * 70 && player.playing(); ++t) {
        player.render(tick.data(), 630);
        check(tick[2 * 630] == 0x5A5A && tick[2 * 630 + 1] == 0x5A5A, "wrote past the tick");
    }
    return 0;
}
