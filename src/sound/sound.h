// The sound manager: owns every sound of the game, started with the kit and
// the archive at start-up. The game asks for sounds by name; the manager
// decides which one is heard and steps them all once a frame, on the PC
// speaker without a card, else on FM channel 1 and the digitised effects.
#pragma once

#include <cstdint>

// One named sound: a tone with a pitch effect, or (with a card) a
// digitised effect.
class snd {
public:
    snd(const char* name_in, uint8_t sound_type, int pc_note_in, uint8_t length_in,
        uint8_t priority_in, const char* voc_form_in, int adlib_note_in);
    snd(const snd&) = delete;
    snd& operator=(const snd&) = delete;

    // Silences this sound's output.
    void stop();
    // Back to the first frame at the start pitch of the output in use.
    void rewind();
    // One frame on the PC speaker.
    void doit();
    // One frame on the card.
    void sb_doit();

    uint8_t pos = 0;           // frames run since the last rewind
    uint8_t length = 0;        // frames a tone lasts
    uint8_t type = 0;          // pitch effect 0 to 8
    uint8_t priority = 0;      // higher wins
    uint8_t done = 0;          // the sound has ended
    uint8_t reverse_flag = 0;  // effect 0 has turned from falling to rising
    uint8_t is_voc = 0;        // plays its digitised effect instead of a tone
    uint8_t voc_playing = 0;   // set when play_sound starts the effect
    const char* voc_form = nullptr;  // the effect's name; null for a tone only
    int note = 0;        // FM note value (twice the note number) or speaker Hz
    int last_note = 0;   // FM note value last started on channel 1
    int start_note = 0;  // note at the last rewind
    int adlib_note = 0;  // start pitch on the card
    int pc_note = 0;     // start frequency on the speaker
    char name[15] = {};
};

// A loaded digitised effect: the whole ".voc" element, and the name it was
// added under (the caller's string, not a copy).
struct voc {
    uint8_t* voc_file = nullptr;
    const char* voc_name = nullptr;
};

extern uint8_t sound_on;
extern uint8_t static_snd_playing;
extern int card_present;
extern snd* cur_sound;
extern snd* cur_voc;

class snd_manager {
public:
    explicit snd_manager(const char* rsc_file);
    // Frees the sounds, effects and song it owns (the game never deletes
    // its manager; tests do).
    ~snd_manager();
    snd_manager(const snd_manager&) = delete;
    snd_manager& operator=(const snd_manager&) = delete;

    void define_sound(const char* name, uint8_t effect, int start, uint8_t length,
                      uint8_t priority, const char* voc_form, int adlib_note);
    // Loads file_name + ".voc"; file_name itself is kept, so it must live on.
    void add_voc(const char* file_name);

    // Once a frame: steps every running sound.
    void doit();
    void play_sound(const char* name);
    // Plays the sound to its end before returning.
    void play_now(const char* name);
    // Null asks whether any sound runs.
    uint8_t sound_playing(const char* who);
    // A loaded effect by name, outside the sound table.
    void play_voc(const char* name);
    int voc_playing();
    void play_voc_file(const char* name);

    void play_song(const char* which);
    // 1 while a song block is held, whether or not it still plays.
    uint8_t song_playing();
    void stop_song();
    void toggle_sound();

    void force_pc_sound();
    void force_sb_sound();

    // Silences everything.
    void reset();
    // Shuts sound down at exit.
    void close();
    void reset_storage();

    snd* all_sounds[20] = {};
    uint8_t active_sounds[20] = {};
    uint8_t* song = nullptr;
    voc all_voc[20] = {};
    uint8_t voc_size = 0;
    uint8_t size = 0;
    uint8_t card_status = 0;

private:
    uint8_t find_sound(const char* name);
    uint8_t* find_voc(const char* name, const char* failure);
    void release_song();
};

extern snd_manager* game_snd_manager;

// Loads every digitised effect and defines every named sound.
void define_sounds();
