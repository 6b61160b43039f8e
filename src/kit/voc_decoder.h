// Creative Voice (VOC) images, read as they play: a run at a time, each run
// one sample format, handed out as 16-bit signed samples.
//
// Layout: "Creative Voice File" 0x1A, u16 offset of the first block, u16
// version, u16 check; then blocks of a type byte and (but for the
// terminator) a 24-bit length:
//   0 end          1 sound (time constant, codec, data)   2 more of the same
//   3 silence      4-7 markers, text, repeats (passed over)
//   8 extended (stereo / fine rate for the next 1)   9 sound with rate, bits,
//   channels and codec.
// We play 8-bit unsigned and 16-bit signed PCM. Another codec gives silence
// for as long as its bytes would last; a block that runs past the image, or
// a header we can't read, ends the sound there. Nothing outside the image is
// ever read.
#pragma once

#include <cstddef>
#include <cstdint>

struct voc_format {
    int rate = 0;      // frames a second
    int channels = 0;  // 1 or 2, interleaved
    bool operator==(const voc_format&) const = default;
};

class voc_decoder {
public:
    // Starts on a VOC image; false when it isn't one (then nothing plays).
    // The image must stay until close() or the end.
    bool open(const uint8_t* image, size_t size);
    // Forgets the image: nothing is read from it again.
    void close();

    // True once every run has been read (or nothing was opened).
    bool done() const { return image_ == nullptr; }
    // The format of the frames the next read() gives.
    voc_format format() const { return format_; }
    // Up to max_frames frames (format().channels samples each) of the
    // current run; 0 only when done.
    size_t read(int16_t* out, size_t max_frames);

private:
    enum class run_kind { pcm8, pcm16, silence };

    void next_run();
    void end() { close(); }
    bool start_pcm(size_t data_at, size_t data_size, int rate, int channels, int bits, int codec);

    const uint8_t* image_ = nullptr;
    size_t size_ = 0;
    size_t at_ = 0;  // the next block

    voc_format format_{};
    run_kind kind_ = run_kind::silence;
    size_t run_at_ = 0;       // next sample byte of a PCM run
    size_t frames_left_ = 0;  // in the current run

    // What a continuation block (2) repeats: the last sound block's format.
    bool have_last_ = false;
    voc_format last_format_{};
    int last_bits_ = 0;
    int last_codec_ = 0;

    // A pending extended block (8): it sets the format of the next block 1.
    bool extended_ = false;
    voc_format extended_format_{};
    int extended_codec_ = 0;
};
