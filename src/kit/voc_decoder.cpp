/*
 * Turns a Creative Voice File image in memory into 16-bit samples, one run of frames at a time.
 * Opening checks the header and lets next_run() walk the blocks up to the first that holds frames;
 * read() then hands out that run and calls next_run() again as soon as it is used up. start_pcm()
 * sets up sampled runs, while silence blocks are set up in the walk itself. Blocks are read in
 * place, so the image must outlive the decoding. at_ is the next block to look at, run_at_ the
 * next sample byte of the current run.
 */
#include "kit/voc_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kSignature[] = "Creative Voice File\x1a";
// sizeof counts the closing null too, which the image doesn't have: 20 bytes are left to compare.
constexpr size_t kSignatureSize = sizeof kSignature - 1;
constexpr size_t kHeaderSize = 26;

// Rates a card could never play (a time constant of 255 means 1 MHz) are
// taken for damage rather than fed to the resampler.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;

constexpr int kCodecPcm8 = 0;
constexpr int kCodecPcm16 = 4;

unsigned u16(const uint8_t* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

unsigned long u24(const uint8_t* p) {
    return static_cast<unsigned long>(p[0]) | static_cast<unsigned long>(p[1]) << 8 |
           static_cast<unsigned long>(p[2]) << 16;
}

unsigned long u32(const uint8_t* p) { return u24(p) | static_cast<unsigned long>(p[3]) << 24; }

// The card's time constant: 256 - 1,000,000 / rate.
int rate_of_time_constant(unsigned tc) { return static_cast<int>(1000000 / (256 - tc)); }

bool rate_ok(long rate) { return rate >= kMinRate && rate <= kMaxRate; }

// Bits a sample of a block 1 codec takes; the ADPCM kinds pack several a byte.
int block1_bits(int codec) {
    switch (codec) {
        case 1:
            return 4;
        case 2:
            return 3;  // 2.6 bits, three samples a byte
        case 3:
            return 2;
        default:
            return 8;
    }
}

}  // namespace

bool voc_decoder::open(const uint8_t* image, size_t size) {
    close();
    // Forgotten for each new image, so that a continuation block can't take its format from the
    // sound before.
    have_last_ = false;
    extended_ = false;
    if (image == nullptr || size < kHeaderSize) return false;
    if (std::memcmp(image, kSignature, kSignatureSize) != 0) return false;
    const size_t first = u16(image + kSignatureSize);
    if (first < kHeaderSize || first > size) return false;
    image_ = image;
    size_ = size;
    at_ = first;
    next_run();
    return true;
}

void voc_decoder::close() {
    image_ = nullptr;
    size_ = 0;
    at_ = 0;
    frames_left_ = 0;
}

bool voc_decoder::start_pcm(size_t data_at, size_t data_size, int rate, int channels, int bits,
                            int codec) {
    if (!rate_ok(rate) || channels < 1) return false;
    // Kept even for a codec that turns into silence, so a continuation block of it is timed the
    // same way.
    have_last_ = true;
    last_format_ = {rate, channels};
    last_bits_ = bits;
    last_codec_ = codec;

    if (channels <= 2 && codec == kCodecPcm8 && bits == 8) {
        kind_ = run_kind::pcm8;
        format_ = {rate, channels};
        // The division drops an incomplete last frame: 101 bytes of stereo make 50 frames.
        frames_left_ = data_size / static_cast<size_t>(channels);
    } else if (channels <= 2 && codec == kCodecPcm16 && bits == 16) {
        kind_ = run_kind::pcm16;
        format_ = {rate, channels};
        frames_left_ = data_size / (2u * static_cast<size_t>(channels));
    } else {
        // A codec we don't play: its time passes in silence.
        kind_ = run_kind::silence;
        // One channel whatever the block says, since more than two can land here. 100 bytes of
        // 4-bit mono last 800 / 4 = 200 frames; the max keeps a bit count of 0 from dividing by
        // zero.
        format_ = {rate, 1};
        const size_t bits_a_frame =
            static_cast<size_t>(std::max(bits, 1)) * static_cast<size_t>(channels);
        frames_left_ = data_size * 8 / bits_a_frame;
    }
    run_at_ = data_at;
    return true;
}

void voc_decoder::next_run() {
    frames_left_ = 0;
    // Goes on past blocks that yield no frames, such as a sound block with nothing after its two
    // format bytes.
    while (image_ != nullptr && frames_left_ == 0) {
        // A missing terminator ends the sound at the end of the image.
        if (at_ >= size_ || image_[at_] == 0) return end();
        if (size_ - at_ < 4) return end();
        const int type = image_[at_];
        const unsigned long length = u24(image_ + at_ + 1);
        const size_t data = at_ + 4;
        // At least four bytes were left, so data is at most size_ and the subtraction can't wrap.
        if (length > size_ - data) return end();
        const uint8_t* d = image_ + data;
        at_ = data + length;

        switch (type) {
            case 1: {
                if (length < 2) return end();
                bool ok;
                if (extended_) {
                    // The extended block's format stands; this block's own
                    // time constant and codec are ignored.
                    extended_ = false;
                    ok = start_pcm(data + 2, length - 2, extended_format_.rate,
                                   extended_format_.channels, block1_bits(extended_codec_),
                                   extended_codec_);
                } else {
                    ok = start_pcm(data + 2, length - 2, rate_of_time_constant(d[0]), 1,
                                   block1_bits(d[1]), d[1]);
                }
                if (!ok) return end();
                break;
            }
            case 2:
                if (!have_last_) return end();
                if (!start_pcm(data, length, last_format_.rate, last_format_.channels, last_bits_,
                               last_codec_)) {
                    return end();
                }
                break;
            case 3: {
                if (length < 3) return end();
                const int rate = rate_of_time_constant(d[2]);
                if (!rate_ok(rate)) return end();
                kind_ = run_kind::silence;
                format_ = {rate, 1};
                // The count is stored less one, so even 0 lasts a frame.
                frames_left_ = u16(d) + 1u;
                break;
            }
            case 8: {
                if (length < 4) return end();
                const int channels = d[3] != 0 ? 2 : 1;
                // The divisor is at least 1. A stereo value of 59731 gives 256000000 / (2 * 5805)
                // = 22049 Hz.
                const long rate = 256000000L / (channels * (65536L - static_cast<long>(u16(d))));
                if (!rate_ok(rate)) return end();
                extended_ = true;
                extended_format_ = {static_cast<int>(rate), channels};
                extended_codec_ = d[2];
                break;
            }
            case 9: {
                if (length < 12) return end();
                const unsigned long rate = u32(d);
                // Compared while still unsigned, because a huge rate could turn negative in the
                // cast; start_pcm() checks the lower bound.
                if (rate > static_cast<unsigned long>(kMaxRate) ||
                    !start_pcm(data + 12, length - 12, static_cast<int>(rate), d[5], d[4],
                               static_cast<int>(u16(d + 6)))) {
                    return end();
                }
                break;
            }
            default:
                // Markers, text, repeats and blocks we don't know: passed over.
                // Repeats play once, so no image can loop for ever.
                break;
        }
    }
}

size_t voc_decoder::read(int16_t* out, size_t max_frames) {
    if (image_ == nullptr) return 0;
    // A read stops at the end of its run, so its frames share one format.
    const size_t n = std::min(max_frames, frames_left_);
    const size_t samples = n * static_cast<size_t>(format_.channels);
    switch (kind_) {
        case run_kind::pcm8: {
            const uint8_t* p = image_ + run_at_;
            for (size_t i = 0; i < samples; ++i) {
                // Unsigned bytes centre on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
                // 32512.
                out[i] = static_cast<int16_t>((p[i] - 128) * 256);
            }
            run_at_ += samples;
            break;
        }
        case run_kind::pcm16: {
            const uint8_t* p = image_ + run_at_;
            for (size_t i = 0; i < samples; ++i) {
                out[i] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
            }
            run_at_ += samples * 2;
            break;
        }
        case run_kind::silence:
            std::fill(out, out + samples, int16_t{0});
            break;
    }
    frames_left_ -= n;
    // This may change format_ already: the frames just written are in the format that stood before
    // the call.
    if (frames_left_ == 0) next_run();
    return n;
}
