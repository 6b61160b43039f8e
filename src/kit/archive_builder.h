// Writes resource archives in the layout the reader reads: the data builder
// packs the game's elements with it, and tests make theirs.
#pragma once

#include <string>
#include <vector>

struct archive_entry {
    std::string name;  // stored as given, at most 13 bytes (13 leaves no NUL)
    std::string data;
};

// The count, one 25-byte entry per element (reserved bytes 0, name
// NUL-padded), then each element's data in order right after the directory.
// Throws std::runtime_error when a name or the sizes don't fit.
std::string archive_image(const std::vector<archive_entry>& elements);
