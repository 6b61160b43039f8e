#include "sound/sound.h"

#include "engine/utils.h"
#include "kit/archive.h"
#include "kit/worx.h"
#include "platform/platform.h"

uint8_t sound_on = 0;
uint8_t static_snd_playing = 0;
int card_present = 0;
snd* cur_sound = nullptr;
snd* cur_voc = nullptr;
snd_manager* game_snd_manager = nullptr;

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
    }
    card_status = static_cast<uint8_t>(card_present);
    for (auto& a : active_sounds) a = 0;
}

void snd_manager::close() {
    speaker_nosound();
    if (card_status != 0) DSPCLOSE();
    CLOSEWORX();
}
