#include "kit/audio_kit.h"

#include "kit/archive.h"
#include "kit/worx.h"
#include "platform/platform.h"

namespace {

// Holds the output's pull off while a source changes.
struct audio_lock {
    audio_lock() { platform::lock_audio(); }
    ~audio_lock() { platform::unlock_audio(); }
    audio_lock(const audio_lock&) = delete;
    audio_lock& operator=(const audio_lock&) = delete;
};

// Never freed: the device may pull it until the very end of the process.
audio_kit* started_kit = nullptr;

void pull_started_kit(int16_t* stereo, int frames) { started_kit->mix(stereo, frames); }

}  // namespace

audio_kit::~audio_kit() { delete[] file_block_; }

int audio_kit::dsp_reset() { return card_ ? 0 : -1; }

void audio_kit::dsp_close() {
    song_ptr old;
    uint8_t* file = nullptr;
    {
        audio_lock lock;
        mixer_.voc().stop();
        old = mixer_.song().stop();
        mixer_.fm().silence();
        song_block_ = nullptr;
        file = file_block_;
        file_block_ = nullptr;
    }
    delete[] file;
}

void audio_kit::set_heard(bool heard) {
    audio_lock lock;
    mixer_.set_heard(heard);
}

void audio_kit::voc_hook_setting(int) {
    // The DOS kit chose how it hooked the card's interrupt; the mixer needs
    // no hook.
}

int audio_kit::load_ibk(const char* name) {
    long length = 0;
    uint8_t* bank = load_element(name, &length);
    if (bank == nullptr) return -1;
    fm_patch patches[opl_channel::kChannels];
    bool ok = true;
    for (int c = 0; c < opl_channel::kChannels && ok; ++c) {
        ok = ibk_instrument(bank, static_cast<size_t>(length), c, &patches[c]);
    }
    release_block(bank);
    if (!ok) return -1;
    audio_lock lock;
    // Channel N takes instrument N.
    for (int c = 0; c < opl_channel::kChannels; ++c) mixer_.fm().set_patch(c, patches[c]);
    return 0;
}

void audio_kit::set_fm_volume(int left, int right) {
    audio_lock lock;
    mixer_.set_fm_volume(left, right);
}

void audio_kit::set_voc_volume(int left, int right) {
    audio_lock lock;
    mixer_.set_voc_volume(left, right);
}

int audio_kit::play_voc_block(const uint8_t* block) {
    if (block == nullptr || !card_) return -1;
    // Only a block whose length we know can be read safely.
    const long length = kit_block_length(block);
    if (length <= 0) return -1;
    uint8_t* file = nullptr;
    {
        audio_lock lock;
        // Something damaged is started all the same and plays as silence.
        mixer_.voc().start(block, static_cast<size_t>(length));
        file = file_block_;
        file_block_ = nullptr;
    }
    delete[] file;
    return 0;
}

int audio_kit::voc_playing() {
    audio_lock lock;
    return mixer_.voc().playing() ? 1 : 0;
}

void audio_kit::stop_voc() {
    audio_lock lock;
    mixer_.voc().stop();
}

int audio_kit::play_voc_file(const char* name) {
    if (!card_) return -1;
    long length = 0;
    // Read whole now: playback never reads the archive.
    uint8_t* block = load_element(name, &length);
    if (block == nullptr) return -1;
    uint8_t* old = nullptr;
    {
        audio_lock lock;
        mixer_.voc().start(block, static_cast<size_t>(length));
        old = file_block_;
        file_block_ = block;
    }
    delete[] old;
    return 0;
}

void audio_kit::play_cmf_block(const uint8_t* block) {
    if (block == nullptr || !card_) return;
    const long length = kit_block_length(block);
    if (length <= 0) return;
    // Loaded outside the lock: the player copies the music and the block
    // is not read again.
    song_ptr song = song_player::load(block, static_cast<size_t>(length));
    song_ptr old;
    {
        audio_lock lock;
        // A block that isn't a song plays as silence.
        old = song != nullptr ? mixer_.song().play(std::move(song)) : mixer_.song().stop();
        song_block_ = mixer_.song().has_song() ? block : nullptr;
    }
}

void audio_kit::stop_sequence() {
    audio_lock lock;
    mixer_.song().pause();
}

void audio_kit::continue_sequence() {
    audio_lock lock;
    mixer_.song().resume();
}

void audio_kit::forget_block(const uint8_t* block) {
    if (block == nullptr) return;
    kit_forget_block_length(block);
    song_ptr old;
    {
        audio_lock lock;
        if (mixer_.voc().image() == block) mixer_.voc().stop();
        // The song's own copy could play on, but the game has let the song
        // go: nothing is left for CONTINUESEQUENCE.
        if (song_block_ == block) {
            old = mixer_.song().stop();
            song_block_ = nullptr;
        }
    }
}

void audio_kit::go_note(int channel, int note, int velocity) {
    if (!card_) return;
    audio_lock lock;
    mixer_.fm().go_note(channel, note, velocity);
}

void audio_kit::stop_note(int channel, int note) {
    if (!card_) return;
    audio_lock lock;
    mixer_.fm().stop_note(channel, note);
}

void audio_kit::mix(int16_t* stereo, int frames) { mixer_.mix(stereo, frames); }

void start_audio(bool pc_speaker) {
    // A second start begins afresh; once the output is closed nothing pulls
    // the old kit.
    platform::close_audio();
    set_sound_kit(nullptr);
    delete started_kit;
    started_kit = new audio_kit(false);
    const bool output = platform::open_audio(pull_started_kit);
    started_kit->set_card(output && !pc_speaker);
    if (!output || pc_speaker) platform::note_no_sound_card();
    // Headless without --wav, or on a device that drops what it gets, nobody
    // listens: the chips need make no samples.
    started_kit->set_heard(platform::audio_heard());
    platform::set_hearing_hook([](bool heard) {
        if (started_kit != nullptr) started_kit->set_heard(heard);
    });
    set_sound_kit(started_kit);
}
