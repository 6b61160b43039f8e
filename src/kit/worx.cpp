/*
 * Forwards the card calls to one replaceable sound_kit and keeps a side table of the lengths of
 * blocks loaded from the archive. The installed pointer is never null: it starts at a silent kit
 * and returns to it when null is installed. Blocks travel as bare pointers, so the table, searched
 * by address, is how a length is found again. An entry has to go before its block is freed,
 * because the address can come back for another block.
 */
#include "kit/worx.h"

#include <utility>
#include <vector>

#include "kit/archive.h"
#include "kit/sound_kit.h"

namespace {

// Blocks handed out for the card, with their lengths: a handful of effects
// and the song, so a short list does.
std::vector<std::pair<const uint8_t*, long>> block_lengths;

uint8_t* load_kit_block(const char* name) {
    long length = 0;
    uint8_t* block = load_element(name, &length);
    if (block != nullptr) {
        // A new block may sit where a freed one was.
        kit_forget_block_length(block);
        // The lookup stops at the first match, so an old entry would win: with 900 still listed
        // for this address, a new 300-byte block would be reported as 900 long.
        block_lengths.emplace_back(block, length);
    }
    return block;
}

// Until an audio output is installed, no card answers and nothing sounds.
class no_card_kit final : public sound_kit {
public:
    int dsp_reset() override { return -1; }
    void dsp_close() override {}
    void voc_hook_setting(int) override {}
    int load_ibk(const char*) override { return -1; }
    void set_fm_volume(int, int) override {}
    void set_voc_volume(int, int) override {}
    int play_voc_block(const uint8_t*) override { return -1; }
    int voc_playing() override { return 0; }
    void stop_voc() override {}
    int play_voc_file(const char*) override { return -1; }
    void play_cmf_block(const uint8_t*) override {}
    void stop_sequence() override {}
    void continue_sequence() override {}
    // Needed even with no card: the loaders record lengths whichever kit is installed.
    void forget_block(const uint8_t* block) override { kit_forget_block_length(block); }
    void go_note(int, int, int) override {}
    void stop_note(int, int) override {}
};

no_card_kit no_card;
sound_kit* installed = &no_card;

}  // namespace

sound_kit& the_sound_kit() { return *installed; }

// Only the pointer is kept, so the kit must outlive its time as the installed one.
void set_sound_kit(sound_kit* kit) { installed = kit != nullptr ? kit : &no_card; }

void STARTWORX() {}

// Answers 0 whichever kit is installed.
int ADLIBDETECT() { return 0; }

int DSPRESET() { return the_sound_kit().dsp_reset(); }

void DSPCLOSE() { the_sound_kit().dsp_close(); }

void CLOSEWORX() { close_resource(); }

void VOCHOOKSETTING(int setting) { the_sound_kit().voc_hook_setting(setting); }
int LOADIBKFILE(const char* name) { return the_sound_kit().load_ibk(name); }
void SETFMVOLUME(int left, int right) { the_sound_kit().set_fm_volume(left, right); }
void SETVOCVOLUME(int left, int right) { the_sound_kit().set_voc_volume(left, right); }
int PLAYVOCBLOCK(uint8_t* block) { return the_sound_kit().play_voc_block(block); }
int VOCPLAYING() { return the_sound_kit().voc_playing(); }
void STOPVOC() { the_sound_kit().stop_voc(); }
int PLAYVOCFILE(const char* name) { return the_sound_kit().play_voc_file(name); }
void PLAYCMFBLOCK(uint8_t* block) { the_sound_kit().play_cmf_block(block); }
void STOPSEQUENCE() { the_sound_kit().stop_sequence(); }
void CONTINUESEQUENCE() { the_sound_kit().continue_sequence(); }
void GONOTE(int channel, int note, int velocity) { the_sound_kit().go_note(channel, note, velocity); }
void STOPNOTE(int channel, int note) { the_sound_kit().stop_note(channel, note); }

uint8_t* LOADONESHOT(const char* name) { return load_kit_block(name); }

uint8_t* GETSEQUENCE(const char* name) { return load_kit_block(name); }

// Matches the start address only: a pointer into the middle of a block gives 0, as does null,
// which is never recorded.
long kit_block_length(const uint8_t* block) {
    for (const auto& [b, length] : block_lengths) {
        if (b == block) return length;
    }
    return 0;
}

// An address that isn't listed changes nothing, so load_kit_block() can call this for every new
// block.
void kit_forget_block_length(const uint8_t* block) {
    std::erase_if(block_lengths, [block](const auto& entry) { return entry.first == block; });
}
