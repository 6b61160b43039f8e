// Feeds arbitrary bytes to the song player as a CMF image and plays what
// loads for a while, round the end and back to the start.
//
// Only an image whose header fits may reach AdPlug's CMF reader, which
// trusts it: whatever loads must then play without a crash, and the block
// may go away once it is loaded.
#include <cstdint>
#include <vector>

#include "kit/song_player.h"

namespace {

// A tenth of a second per run: each update of the player is one step of
// the song, and a fast clock takes many in that time.
constexpr int kFrames = 4410;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    song_ptr song = song_player::load(block.data(), block.size());
    if (song == nullptr) return 0;
    block.clear();
    block.shrink_to_fit();  // AdPlug keeps its own copy
    song_player player;
    player.play(std::move(song));
    std::vector<int16_t> stereo(2 * kFrames);
    player.render(stereo.data(), kFrames);
    return 0;
}
