// Writes 256-colour PCX files (version 5, RLE, colour table at the end), the
// form the game's pictures take: the data builder makes every picture with
// it, and tests make theirs.
//
//   std::vector<uint8_t> pixels(w * h);      // row by row, one byte a pixel
//   std::vector<uint8_t> rgb(768);           // 256 x (r, g, b), 8 bits each
//   std::string file = encode_pcx(w, h, pixels, rgb);
//
// Rows are bytes_per_line long (the width rounded up to even; the pad byte
// is 0), each encoded on its own: runs of up to 63 equal bytes, and a run
// of one for any single byte of 192 or more. Throws std::invalid_argument
// when the sizes don't fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string encode_pcx(int width, int height, const std::vector<uint8_t>& pixels,
                       const std::vector<uint8_t>& rgb768);
