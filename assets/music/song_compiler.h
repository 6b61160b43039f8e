// Our song notation and its compiler to Creative Music File (CMF) images.
//
//   # a comment runs to the end of the line (a "#" inside a word, as in F#4, is a sharp)
//   title Bramblejack           optional, stored in the file
//   tempo 144                   quarter notes a minute
//   meter 4/4                   the bar that bar lines are checked against (default 4/4)
//   voice lead SAWLEAD          a voice: its name and an instrument from the table
//   voice bass SYNBASS1 gate 80 quieter 4
//   voice kick KICK hit C2      a drum: "x" in its lines plays C2
//
//   part A                      a stretch of music, one or more lines per voice
//   lead: E5/8 G5 A5/4 | B5/2. r/4 |
//   bass: (A2/8 A3)*4 | G2/2 D3/2 |
//   kick: (x/4 r)*4
//   end
//
//   play A A B A+2              the order of the parts; +N/-N moves the
//                               voices with pitch (not the drums) N semitones
//
// Notes: C D E F G A B, then # or b, then the octave (C4 is middle C, MIDI
// note 60); "r" is a rest, "x" a drum hit. Durations: /1 /2 /4 /8 /16 /32,
// a "." after one makes it dotted, a "t" a triplet; a note without one takes
// the one before it on the line (the first on a line is /4). A "~" after a
// note ties it to the next, which must be the same pitch. "|" bar lines must
// fall on a bar. "( ... )*N" repeats. Every voice of a part must last as long
// as the others; a voice missing from a part rests.
//
// Voice options: "hit NOTE" (drums), "gate PERCENT" (how much of each note
// is held, for detached playing), "quieter N" (the voice's instrument 0.75 dB
// a step quieter: the mix). At most 8 voices, so a song never takes all nine
// FM channels and one is left for the game's effect notes.
//
// Each voice plays on its own MIDI channel (the first voice on channel 1, and
// so on) with no rhythm mode: the drums are melodic instruments. The clock
// runs 60 ticks a quarter note, so clock ticks a second = the tempo.
#pragma once

#include <stdexcept>
#include <string>

namespace music {

// Compiles a song text. Throws std::runtime_error "NAME:LINE: what is wrong"
// for notation it can't read, or for a song that doesn't fit a CMF image.
std::string compile_song(const std::string& name, const std::string& text);

}  // namespace music
