// The background song: a Creative Music File played by AdPlug's CMF player
// on an OPL3 of its own, round and round until it is stopped.
//
// A song is loaded from its block at once (AdPlug keeps its own copy of the
// music), so the block is never read after play(); loading happens outside
// the audio lock and only the swap inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct cmf_song;
struct cmf_song_deleter {
    void operator()(cmf_song* song) const;
};
using song_ptr = std::unique_ptr<cmf_song, cmf_song_deleter>;

class song_player {
public:
    song_player();
    ~song_player();
    song_player(const song_player&) = delete;
    song_player& operator=(const song_player&) = delete;

    // A CMF image made ready to play from its start; null when it isn't one.
    static song_ptr load(const uint8_t* image, size_t size);

    // Takes over a loaded song (which plays at once) and hands back the one
    // it replaces, to be freed outside the audio lock.
    song_ptr play(song_ptr song);
    // The song goes away; what is handed back is freed outside the lock.
    song_ptr stop();
    // Holds the song where it is, and lets it go on.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }

    // Unheard, the song runs on (its clock, its events, its register
    // writes) but its chip makes no samples: render gives silence.
    void set_heard(bool heard) { heard_ = heard; }

    bool has_song() const { return song_ != nullptr; }
    bool sounding() const { return song_ != nullptr && !paused_; }

    // Writes frames of 44,100 Hz stereo: silence when no song sounds.
    void render(int16_t* stereo, int frames);

private:
    song_ptr song_;
    bool paused_ = false;
    bool heard_ = true;
};
