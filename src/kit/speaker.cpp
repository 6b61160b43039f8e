#include "kit/worx.h"

#include <atomic>

namespace {

// The mixer reads the tone from the audio device's thread.
std::atomic<unsigned> tone{0};
unsigned started = 0;

}  // namespace

// The tone is kept here for the mixer to play; a frequency of 18 Hz or less
// can't be set on the timer, so the tone already sounding stays.
void speaker_sound(unsigned frequency) {
    if (frequency <= 18) return;
    if (tone == 0) ++started;
    tone = frequency;
}

void speaker_nosound() { tone = 0; }

unsigned speaker_frequency() { return tone; }

unsigned speaker_tones_started() { return started; }
