// The smallest archive the whole game starts with: the exit text, the menu
// cursor, the default loops and the two start-up pictures.
#pragma once

#include <string>
#include <vector>

#include "support/archive_writer.h"

// The sixteen effects are short tones. The title picture is four quadrants: red, green, blue and white, top
// left first; the room frame is grey.
std::vector<test_element> minimal_game_elements(const std::string& exit_text);
