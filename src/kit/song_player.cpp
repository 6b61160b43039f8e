#include "kit/song_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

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
        auto* f = new binisstream(const_cast<uint8_t*>(image_), size_);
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

// The header's offsets and counts must fit the image before AdPlug, which
// trusts them, sees it: a music offset past the end would make a negative
// song length, a clock of 0 a division by zero.
bool cmf_header_fits(const uint8_t* p, size_t size) {
    constexpr size_t kHeader = 40;
    if (p == nullptr || size < kHeader || std::memcmp(p, "CTMF", 4) != 0) return false;
    const unsigned version = u16(p + 4);
    if (version != 0x0100 && version != 0x0101) return false;
    const size_t instruments_at = u16(p + 6);
    const size_t music_at = u16(p + 8);
    const unsigned clock = u16(p + 12);
    const size_t instruments = version == 0x0101 ? u16(p + 36) : p[36];
    return clock != 0 && instruments_at + instruments * 16 <= size && music_at >= kHeader &&
           music_at < size;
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
    song_ptr song(new cmf_song);
    if (!song->player.load(kSongName, block_provider(image, size))) return nullptr;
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
        const int n = std::min(frames, std::max(1, static_cast<int>(std::ceil(s.until_update))));
        s.opl.update(stereo, n);
        s.until_update -= n;
        stereo += 2 * n;
        frames -= n;
    }
}
