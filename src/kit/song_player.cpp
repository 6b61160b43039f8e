#include "kit/song_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <adplug/cmf.h>
#include <adplug/fprovide.h>
#include <adplug/nemuopl.h>
#include <binstr.h>
#pragma GCC diagnostic pop

#include "platform/platform.h"

namespace {

// The name the player is told to load; it stands for the block.
const char kSongName[] = "song.cmf";

// AdPlug loads from a file provider: this one has a single "file", the
// song's block, read in place.
class block_provider final : public CFileProvider {
public:
    block_provider(const uint8_t* image, size_t size) : image_(image), size_(size) {}

    binistream* open(std::string name) const override {
        if (name != kSongName) return nullptr;
        // binio wants a writable pointer; the stream only reads.
        // Its length is an unsigned long, 32 bits on Windows: a song is small.
        auto* f = new binisstream(const_cast<uint8_t*>(image_), static_cast<unsigned long>(size_));
        f->setFlag(binio::BigEndian, false);
        f->setFlag(binio::FloatIEEE);
        return f;
    }
    void close(binistream* f) const override { delete f; }

private:
    const uint8_t* image_;
    size_t size_;
};

unsigned u16(const uint8_t* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

constexpr size_t kHeader = 40;

size_t instrument_count(const uint8_t* p) { return u16(p + 4) == 0x0101 ? u16(p + 36) : p[36]; }

// The header's offsets and counts must fit the image before AdPlug, which
// trusts them, sees it: a music offset past the end would make a negative
// song length, a clock of 0 a division by zero.
bool cmf_header_fits(const uint8_t* p, size_t size) {
    if (p == nullptr || size < kHeader || std::memcmp(p, "CTMF", 4) != 0) return false;
    const unsigned version = u16(p + 4);
    if (version != 0x0100 && version != 0x0101) return false;
    const size_t instruments_at = u16(p + 6);
    const size_t music_at = u16(p + 8);
    const unsigned clock = u16(p + 12);
    return clock != 0 && instruments_at + instrument_count(p) * 16 <= size && music_at >= kHeader &&
           music_at < size;
}

// AdPlug takes a program change's byte as an instrument number without a
// look at how many there are, follows the events past the end of a stream
// cut short, and plays a stream without a single wait round and round
// inside one step. So what it is handed is the song laid out again: at
// least 256 instruments (every byte a number; the song's own first, then
// copies of its first); before the music a wait of one clock tick and a
// note-off (a note-on of velocity 0, as AdPlug reads it best) that stops
// nothing, so that every time round has a wait; after
// it a tail that ends any event, a system-exclusive message included, and
// then the track.
std::vector<uint8_t> safe_image(const uint8_t* p, size_t size) {
    constexpr size_t kInstrument = 16;
    const size_t own = instrument_count(p);
    const size_t count = std::max<size_t>(own, 256);
    const size_t music_at = u16(p + 8);
    static constexpr uint8_t kTail[] = {0x00, 0x00, 0x00, 0x00, 0xF7, 0x00, 0xFF, 0x2F, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    if (kHeader + count * kInstrument > 0xFFFF) return {};  // no 16-bit offset reaches the music
    std::vector<uint8_t> out(kHeader + count * kInstrument);
    std::memcpy(out.data(), p, 20);  // signature to the clock; tags dropped below
    out[4] = 0x01;
    out[5] = 0x01;  // version 1.01: a 16-bit count and the tempo
    const size_t music = kHeader + count * kInstrument;
    out[6] = static_cast<uint8_t>(kHeader);
    out[7] = 0;
    out[8] = static_cast<uint8_t>(music);
    out[9] = static_cast<uint8_t>(music >> 8);
    std::memset(out.data() + 14, 0, 6);  // title, composer and remarks: they pointed into the old layout
    std::memcpy(out.data() + 20, p + 20, 16);  // channels in use
    out[36] = static_cast<uint8_t>(count);
    out[37] = static_cast<uint8_t>(count >> 8);
    const bool has_tempo = u16(p + 4) == 0x0101;
    out[38] = has_tempo ? p[38] : 0;
    out[39] = has_tempo ? p[39] : 0;
    const uint8_t* instruments = p + u16(p + 6);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* to = out.data() + kHeader + i * kInstrument;
        if (i < own) {
            std::memcpy(to, instruments + i * kInstrument, kInstrument);
        } else if (own > 0) {
            std::memcpy(to, instruments, kInstrument);
        }
    }
    static constexpr uint8_t kHead[] = {0x01, 0x90, 0x00, 0x00};
    out.insert(out.end(), std::begin(kHead), std::end(kHead));
    out.insert(out.end(), p + music_at, p + size);
    out.insert(out.end(), std::begin(kTail), std::end(kTail));
    return out;
}
}  // namespace

struct cmf_song {
    CNemuopl opl{platform::kAudioRate};
    CcmfPlayer player{&opl};
    double until_update = 0;  // output frames until the player's next step
};

void cmf_song_deleter::operator()(cmf_song* song) const { delete song; }

song_player::song_player() = default;
song_player::~song_player() = default;

song_ptr song_player::load(const uint8_t* image, size_t size) {
    if (!cmf_header_fits(image, size)) return nullptr;
    const std::vector<uint8_t> safe = safe_image(image, size);
    if (safe.empty()) return nullptr;
    song_ptr song(new cmf_song);
    if (!song->player.load(kSongName, block_provider(safe.data(), safe.size()))) return nullptr;
    return song;
}

song_ptr song_player::play(song_ptr song) {
    paused_ = false;
    std::swap(song, song_);
    return song;
}

song_ptr song_player::stop() {
    paused_ = false;
    return std::move(song_);
}

void song_player::render(int16_t* stereo, int frames) {
    if (!sounding()) {
        std::fill(stereo, stereo + 2 * frames, int16_t{0});
        return;
    }
    cmf_song& s = *song_;
    while (frames > 0) {
        if (s.until_update <= 0) {
            // At the end the song starts again.
            if (!s.player.update()) s.player.rewind(0);
            const float refresh = s.player.getrefresh();
            s.until_update += platform::kAudioRate / static_cast<double>(refresh > 0 ? refresh : 1);
        }
        // A damaged song's clock can wait for ages: counted in double, cut to what is asked.
        const int n = std::max(1, static_cast<int>(std::min<double>(frames, std::ceil(s.until_update))));
        if (heard_) {
            s.opl.update(stereo, n);
        } else {
            std::fill(stereo, stereo + 2 * n, int16_t{0});
        }
        s.until_update -= n;
        stereo += 2 * n;
        frames -= n;
    }
}
