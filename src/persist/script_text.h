// Demo scripts as text, the form they are kept in under assets/scripts:
// one entry a line, "KEY CYCLES" (the key held down CYCLES frames after
// its first), "pause CYCLES" or "none CYCLES" (an empty entry); KEY as in
// input scripts; "#" starts a comment.
//
//   Right 11      # run right for 12 frames
//   Space 1       # fire
//   pause 20
#pragma once

#include <string>

#include "persist/script.h"

// Parses one round's script into entries (the rest stay {0, 0}); on error
// returns false and says "NAME:LINE: what".
bool parse_script_text(const std::string& text, const std::string& name, script* entries,
                       std::string* error);
// The entries up to the last that is not {0, 0}, as text.
std::string script_text(const script* entries);
