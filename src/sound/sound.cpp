/*
 * Keeps a table of sounds and steps the active ones once a frame, as tones or, with a card in use,
 * as digitised effects too. play_sound marks a slot active and settles who is heard;
 * snd_manager::doit then steps each active sound and, when one ends, rewinds it and frees its
 * slot. cur_sound names the sound that may drive the tone output and cur_voc the effect last
 * started from the table, while other active tones count on in silence. card_present chooses the
 * output throughout, so it must be settled before sounds are defined.
 */
#include "sound/sound.h"

#include <cstring>
#include <string>

#include "engine/utils.h"
#include "kit/archive.h"
#include "kit/sound_kit.h"
#include "kit/worx.h"
#include "platform/platform.h"

uint8_t sound_on = 0;
uint8_t static_snd_playing = 0;
int card_present = 0;
snd* cur_sound = nullptr;
snd* cur_voc = nullptr;
snd_manager* game_snd_manager = nullptr;

namespace {

// These match the array sizes in snd_manager and must change together with them.
constexpr uint8_t kMaxSounds = 20;
constexpr uint8_t kMaxVocs = 20;

// FM note values the card is driven with: note numbers 20 to 105.
int card_clamp(int note) {
    if (note < 40) return 40;
    if (note > 210) return 210;
    return note;
}

// Steps of effects 7 and 8, by pos modulo 4.
constexpr int kWarbleSpeaker[4] = {100, 500, 1200, 2000};
constexpr int kWarbleCard[4] = {50, 70, 90, 100};
constexpr int kChirpSpeaker[4] = {500, 1200, 1800, 2200};
constexpr int kChirpCard[4] = {120, 150, 180, 200};

// One frame's pitch step. pos has already been counted for this frame.
// Effect 4 falls by a fraction of itself; >> keeps the sign as the game's
// shifts did.
int step_note(int note, uint8_t type, uint8_t pos, uint8_t length, uint8_t& reverse_flag,
              bool card) {
    switch (type) {
        case 0:
            // With a start of 400 and a length of 10 the speaker plays 400, 380, 360, 340, 320,
            // then 320 once more at the turn, and climbs back to 400.
            if (reverse_flag != 0) return note + (card ? 4 : 20);
            if (pos == length / 2) {
                reverse_flag = 1;
                return note;
            }
            return note - (card ? 4 : 20);
        case 1: return note + (card ? 2 : 40);
        case 2: return note - (card ? 2 : 40);
        case 4: return note - (card ? note >> 4 : note >> 5);
        case 5: return note - (card ? 1 : 10);
        case 6: return card ? random(200) + 20 : random(300);
        // Index each table on its own: GCC 12 with -fsanitize=undefined
        // reads (card ? a : b)[i] as element 0.
        case 7: return card ? kWarbleCard[pos % 4] : kWarbleSpeaker[pos % 4];
        // pos is already 1 after the first frame, so a speaker start of 75 is followed by 1200,
        // 1800, 2200, 500 and round again.
        case 8: return card ? kChirpCard[pos % 4] : kChirpSpeaker[pos % 4];
        default: return note;  // 3 holds its pitch
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// snd

snd::snd(const char* name_in, uint8_t sound_type, int pc_note_in, uint8_t length_in,
         uint8_t priority_in, const char* voc_form_in, int adlib_note_in)
    : length(length_in), type(sound_type), priority(priority_in), voc_form(voc_form_in),
      adlib_note(adlib_note_in), pc_note(pc_note_in) {
    std::strncpy(name, name_in, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    note = card_present != 0 ? card_clamp(adlib_note) : pc_note;
    last_note = note;
    start_note = note;
    is_voc = (voc_form != nullptr && card_present != 0) ? 1 : 0;
}

void snd::rewind() {
    reverse_flag = 0;
    pos = 0;
    done = 0;
    note = card_present != 0 ? card_clamp(adlib_note) : pc_note;
    last_note = note;
    start_note = note;
}

void snd::stop() {
    if (card_present != 0) {
        if (is_voc != 0 && VOCPLAYING() != 0) STOPVOC();
        // The note to release is last_note: note has already moved on to the next frame's pitch.
        if (is_voc == 0) STOPNOTE(1, last_note >> 1);
    } else {
        speaker_nosound();
    }
}

void snd::doit() {
    // The count before this frame is tested, so a length of 10 sounds for ten calls and the
    // eleventh ends it. Even a length of 255 ends this way, before the 8-bit pos can start over.
    const uint8_t before = pos;
    pos = static_cast<uint8_t>(pos + 1);
    if (before >= length) {
        done = 1;
        speaker_nosound();
        return;
    }
    // The timer takes a 16-bit frequency: the little negative values the
    // falling effects reach come out far above hearing.
    if (this == cur_sound) speaker_sound(static_cast<uint16_t>(note));
    // The pitch moves on even while another sound is heard, so this one can take over in
    // mid-course.
    note = step_note(note, type, pos, length, reverse_flag, false);
}

void snd::sb_doit() {
    if (is_voc != 0) {
        // An effect lasts as long as the card plays it; length plays no part.
        if (this == cur_voc && VOCPLAYING() == 0) {
            done = 1;
            cur_voc = nullptr;
        }
        return;
    }
    const uint8_t before = pos;
    pos = static_cast<uint8_t>(pos + 1);
    if (before >= length) {
        done = 1;
        STOPNOTE(1, last_note >> 1);
        return;
    }
    if (this == cur_sound) {
        // The old note is released before the next one starts, and last_note keeps the new one for
        // the release after it. Halving turns the FM value into a note number: 180 plays note 90.
        STOPNOTE(1, last_note >> 1);
        last_note = note;
        GONOTE(1, note >> 1, 127);
    }
    note = card_clamp(step_note(note, type, pos, length, reverse_flag, true));
}

// ---------------------------------------------------------------------------
// snd_manager

snd_manager::snd_manager(const char* rsc_file) {
    voc_size = 0;
    size = 0;
    cur_sound = nullptr;
    cur_voc = nullptr;
    song = nullptr;
    STARTWORX();
    if (rsc_file != nullptr && STARTRESOURCE(rsc_file) == -1) {
        terminate("Error opening resource file!");
    }
    ADLIBDETECT();
    if (DSPRESET() == -1) {
        card_present = 0;
    } else {
        card_present = 1;
        platform::console_write("SoundBlaster detected..\n");
        VOCHOOKSETTING(1);
    }
    if (card_present != 0) {
        LOADIBKFILE("mt32.ibk");
        SETFMVOLUME(15, 15);
        SETVOCVOLUME(15, 15);
    }
    // card_status remembers a detected card while force_pc_sound holds card_present at 0, so that
    // force_sb_sound can go back to it.
    card_status = static_cast<uint8_t>(card_present);
    for (auto& a : active_sounds) a = 0;
}

snd_manager::~snd_manager() {
    reset_storage();
    release_song();
}

void snd_manager::define_sound(const char* name, uint8_t effect, int start, uint8_t length,
                               uint8_t priority, const char* voc_form, int adlib_note) {
    if (size >= kMaxSounds) terminate("Sounds all full!");
    // The table owns the sound until reset_storage deletes it. Its index is also that of its flag
    // in active_sounds.
    all_sounds[size] = new snd(name, effect, start, length, priority, voc_form, adlib_note);
    ++size;
}

void snd_manager::add_voc(const char* file_name) {
    if (voc_size >= kMaxVocs) terminate("Too many vocs loaded!");
    uint8_t* block = nullptr;
    {
        const std::string element = std::string(file_name) + ".voc";
        block = LOADONESHOT(element.c_str());
    }
    if (block == nullptr) terminate("VOC not found!");
    all_voc[voc_size].voc_file = block;
    all_voc[voc_size].voc_name = file_name;
    ++voc_size;
}

// Of equal names the first entry is found. A missing name goes to terminate, so callers use the
// index without a test.
uint8_t snd_manager::find_sound(const char* name) {
    for (uint8_t i = 0; i < size; ++i) {
        if (std::strcmp(all_sounds[i]->name, name) == 0) return i;
    }
    terminate("Sound not found!");
}

uint8_t* snd_manager::find_voc(const char* name, const char* failure) {
    for (uint8_t i = 0; i < voc_size; ++i) {
        if (std::strcmp(all_voc[i].voc_name, name) == 0) return all_voc[i].voc_file;
    }
    terminate(failure);
}

void snd_manager::doit() {
    // With sound off nothing is stepped, so active sounds keep their place until it is switched on
    // again.
    if (sound_on == 0) return;
    if (static_snd_playing != 0 && VOCPLAYING() == 0) static_snd_playing = 0;
    for (uint8_t i = 0; i < size; ++i) {
        if (active_sounds[i] == 0) continue;
        snd* s = all_sounds[i];
        if (card_present != 0) {
            s->sb_doit();
        } else {
            s->doit();
        }
        if (s->done == 0) continue;
        s->rewind();
        active_sounds[i] = 0;
        if (s != cur_sound) continue;
        // The loudest sound still running takes over from where it is.
        cur_sound = nullptr;
        // Equal priorities go to the lower index, and a priority of 0 is not chosen. A successor
        // further down the table is still stepped in this pass; an earlier one is heard from the
        // next frame.
        uint8_t best = 0;
        for (uint8_t j = 0; j < size; ++j) {
            if (active_sounds[j] != 0 && all_sounds[j]->priority > best) {
                best = all_sounds[j]->priority;
                cur_sound = all_sounds[j];
            }
        }
    }
}

void snd_manager::play_sound(const char* name) {
    if (sound_on == 0 || static_snd_playing != 0) return;
    const uint8_t i = find_sound(name);
    snd* s = all_sounds[i];
    active_sounds[i] = 1;

    if (s->is_voc != 0 && card_present != 0) {
        // A higher priority keeps the card and the new effect is dropped at once, where a tone
        // would run on unheard. At equal priority the newcomer plays.
        if (cur_voc != nullptr && cur_voc->priority > s->priority) {
            active_sounds[i] = 0;
            return;
        }
        // The displaced effect is only marked here: the next doit sees done, rewinds it and clears
        // its slot.
        if (cur_voc != nullptr && cur_voc != s) cur_voc->done = 1;
        PLAYVOCBLOCK(find_voc(s->voc_form, "Voc not loaded!"));
        cur_voc = s;
        s->voc_playing = 1;
        return;
    }

    // play_now and the takeover in doit can leave a digitised effect in cur_sound. A tone replaces
    // it without calling stop, which would cut that effect off.
    if (cur_sound == nullptr || cur_sound->is_voc != 0) {
        cur_sound = s;
    } else if (cur_sound == s) {
        s->rewind();
    } else if (cur_sound->priority > s->priority) {
        // It runs unheard, and may be heard if it outlasts the current one.
    } else {
        // The loser falls silent but stays active, so it counts on and may return. At equal
        // priority the newer sound wins.
        cur_sound->stop();
        cur_sound = s;
    }
}

void snd_manager::play_now(const char* name) {
    if (sound_on == 0) return;
    const uint8_t i = find_sound(name);
    snd* s = all_sounds[i];
    active_sounds[i] = 1;
    if (s->is_voc != 0 && card_present != 0) {
        PLAYVOCBLOCK(find_voc(s->voc_form, "Voc not loaded!"));
        cur_voc = s;
    }
    // No priority is compared here. The loop below has to call doit itself, since that is what
    // steps the sound and finally clears its slot.
    cur_sound = s;
    while (active_sounds[i] != 0) {
        doit();
        pause(1, 0);
    }
}

uint8_t snd_manager::sound_playing(const char* who) {
    for (uint8_t i = 0; i < size; ++i) {
        if (active_sounds[i] == 0) continue;
        if (who == nullptr || std::strcmp(all_sounds[i]->name, who) == 0) return 1;
    }
    return 0;
}

void snd_manager::play_voc(const char* name) {
    if (sound_on == 0 || card_present == 0) return;
    uint8_t* block = find_voc(name, "VOC doesn't exist!");
    if (PLAYVOCBLOCK(block) != 0) terminate("Error playing VOC block!");
    // While this is set play_sound turns every request away; doit clears it once the card has
    // finished.
    static_snd_playing = 1;
}

int snd_manager::voc_playing() { return card_present != 0 ? VOCPLAYING() : 0; }

void snd_manager::play_voc_file(const char* name) {
    if (card_present == 0) return;
    PLAYVOCFILE(name);
    while (VOCPLAYING() != 0) pause(1, 0);
}

void snd_manager::release_song() {
    if (song == nullptr) return;
    the_sound_kit().forget_block(song);
    release_block(song);
    song = nullptr;
}

void snd_manager::play_song(const char* which) {
    if (card_present == 0) return;
    release_song();
    song = GETSEQUENCE(which);
    PLAYCMFBLOCK(song);
    // Stopped, not dropped: switching sound on resumes it.
    if (sound_on == 0) STOPSEQUENCE();
}

uint8_t snd_manager::song_playing() { return song != nullptr ? 1 : 0; }

void snd_manager::stop_song() {
    if (sound_on == 0 || card_present == 0 || song == nullptr) return;
    STOPSEQUENCE();
    release_song();
}

void snd_manager::toggle_sound() {
    if (sound_on != 0) {
        sound_on = 0;
        STOPSEQUENCE();
    } else {
        CONTINUESEQUENCE();
        sound_on = 1;
    }
}

void snd_manager::force_pc_sound() {
    if (card_present == 0) return;
    card_status = static_cast<uint8_t>(card_present);
    // This changes before the loop because rewind picks the start pitch by it. Slots stay active,
    // so running sounds start over on the speaker.
    card_present = 0;
    for (uint8_t i = 0; i < size; ++i) {
        all_sounds[i]->is_voc = 0;
        all_sounds[i]->rewind();
    }
}

void snd_manager::force_sb_sound() {
    if (card_present != 0 || card_status == 0) return;
    card_present = card_status;
    for (uint8_t i = 0; i < size; ++i) {
        if (all_sounds[i]->voc_form != nullptr) all_sounds[i]->is_voc = 1;
        all_sounds[i]->rewind();
    }
}

void snd_manager::reset() {
    speaker_nosound();
    for (uint8_t i = 0; i < size; ++i) {
        snd* s = all_sounds[i];
        active_sounds[i] = 0;
        s->reverse_flag = 0;
        s->pos = 0;
        s->done = 0;
        // last_note is left alone, unlike in rewind, because stop below must release the note that
        // was really started.
        s->note = s->start_note;
    }
    if (cur_sound != nullptr) cur_sound->stop();
    if (cur_voc != nullptr) cur_voc->stop();
    cur_sound = nullptr;
    cur_voc = nullptr;
    static_snd_playing = 0;
    stop_song();
}

void snd_manager::close() {
    // Silencing comes first, while the card is still open. The test on card_status closes a
    // detected card even when the speaker was in use.
    reset();
    if (card_status != 0) DSPCLOSE();
    CLOSEWORX();
}

void snd_manager::reset_storage() {
    for (uint8_t i = 0; i < voc_size; ++i) {
        the_sound_kit().forget_block(all_voc[i].voc_file);
        release_block(all_voc[i].voc_file);
        all_voc[i] = voc{};
    }
    for (uint8_t i = 0; i < size; ++i) {
        // Nothing may go on pointing at a deleted sound.
        if (all_sounds[i] == cur_sound) cur_sound = nullptr;
        if (all_sounds[i] == cur_voc) cur_voc = nullptr;
        delete all_sounds[i];
        all_sounds[i] = nullptr;
        active_sounds[i] = 0;
    }
    // With both counts at 0 the tables can be filled again from the first slot.
    voc_size = 0;
    size = 0;
}
