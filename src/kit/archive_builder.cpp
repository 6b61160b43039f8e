/*
 * Builds a whole archive in memory in two passes over the elements: first the directory, with
 * offsets worked out in advance, then the data in the same order.
 */
#include "kit/archive_builder.h"

#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::size_t entry_size = 25;
constexpr std::size_t name_size = 13;

void put_u16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

// Takes 64 bits so that a size or offset too large for the field throws instead of wrapping.
void put_u32(std::string& out, std::uint64_t v)
{
    if (v > 0xFFFFFFFFu)
        throw std::runtime_error("archive: value past 32 bits");
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(v >> shift & 0xFF));
}

}  // namespace

std::string archive_image(const std::vector<archive_entry>& elements)
{
    if (elements.size() > 0xFFFF)
        throw std::runtime_error("archive: more than 65535 elements");
    std::string out;
    put_u16(out, static_cast<std::uint32_t>(elements.size()));
    // Two elements of 3 and 5 bytes get offsets 2 + 50 = 52 and 55.
    std::uint64_t offset = 2 + entry_size * elements.size();
    for (const archive_entry& e : elements) {
        if (e.name.size() > name_size)
            throw std::runtime_error("archive: name longer than 13 bytes: " + e.name);
        put_u32(out, e.data.size());
        put_u32(out, 0);
        put_u32(out, offset);
        // OPENELEMENT folds the requested name to upper case, so a name stored with lower-case
        // letters is never found.
        std::string name = e.name;
        name.resize(name_size, '\0');
        out += name;
        offset += e.data.size();
    }
    for (const archive_entry& e : elements)
        out += e.data;
    return out;
}

