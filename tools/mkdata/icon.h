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

// The same art for a launcher that cuts icons to its own shape (a circle, a
// rounded square): on an opaque square of the setup screen's backdrop, at the largest whole
// scale that keeps it inside the middle circle every shape leaves whole.
bool write_maskable_icon_png(const std::string& file, const canvas& art, int side);

// A Windows .ico holding the art at 32, 64, 128 and 256 pixels, each a PNG
// image (Windows draws the smaller sizes it wants from these).
bool write_icon_ico(const std::string& file, const canvas& art);
