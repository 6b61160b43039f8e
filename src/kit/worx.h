// The sound, joystick and resource kit, as far as the game starts and
// stops it. The archive reader is in archive.h.
#pragma once

#include <cstdint>

#include "platform/platform.h"

void STARTWORX();
int ADLIBDETECT();
// -1 when no sound card answers.
int DSPRESET();
void DSPCLOSE();

// The sound card's operations; each goes to the installed sound_kit.
void VOCHOOKSETTING(int setting);
int LOADIBKFILE(const char* name);
void SETFMVOLUME(int left, int right);
void SETVOCVOLUME(int left, int right);
int PLAYVOCBLOCK(uint8_t* block);
int VOCPLAYING();
void STOPVOC();
int PLAYVOCFILE(const char* name);
void PLAYCMFBLOCK(uint8_t* block);
void STOPSEQUENCE();
void CONTINUESEQUENCE();
void GONOTE(int channel, int note, int velocity);
void STOPNOTE(int channel, int note);
// Shuts the kit down and closes the archive; the last kit call.
void CLOSEWORX();

// The joystick, polled on the game port: JOYSTICKX and JOYSTICKY read 64 at
// rest once the first poll has fixed the rest position.
void JOYSTICKUPDATE();
int JOYSTICKX();
int JOYSTICKY();
int JOYSTICKBUTTON(int button);
// Forgets the rest position (a fresh machine).
void joystick_reset();
// What JOYSTICKUPDATE does with the sample it reads.
void joystick_take_poll(const platform::joystick_sample& sample);

// Whole elements for the sound kit: a new block holding the element, or
// nullptr when it is missing or empty. Freed with release_block.
uint8_t* LOADONESHOT(const char* name);
uint8_t* GETSEQUENCE(const char* name);
// The length of a block those two handed out, so that the kit never reads
// past its end; 0 for any other pointer, and once the block is forgotten.
long kit_block_length(const uint8_t* block);
// Drops the record (the kit's forget_block does, before the block is freed).
void kit_forget_block_length(const uint8_t* block);

// The PC speaker as the run-time library drives it: a tone on or off.
void speaker_sound(unsigned frequency);
void speaker_nosound();
unsigned speaker_frequency();  // 0 while silent
// How many times the speaker went from silence to a tone (a beep is one).
unsigned speaker_tones_started();
