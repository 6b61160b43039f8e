// The desktop icon, drawn from the game's own sprites: Moss under a ball
// his shot has just split. 32x32 palette entries; 0 is clear.
#pragma once

#include <functional>
#include <string>

#include "art.h"

constexpr int kIconSide = 32;

// first_cel(name) gives the first cel of a loop, or throws if there is none.
canvas compose_icon(const std::function<const canvas&(const std::string&)>& first_cel);

// Writes art at side x side pixels, each pixel a whole square (side must be
// a multiple of its size), colours from the master palette, clear as
// transparent.
bool write_icon_png(const std::string& file, const canvas& art, int side);
