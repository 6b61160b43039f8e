/*
 * Turns lists of named elements into archive files and reads such files back, so that a test can
 * start from the built game's archive, swap a few elements and write the result. The reader copies
 * each element's data out by the offset in its directory entry, and the merged list goes back
 * through the writer, which lays out a new directory. Failures throw, so a test can't carry on
 * with half a file.
 */
#include "support/archive_writer.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

std::string archive_bytes(const std::vector<test_element>& elements)
{
    return archive_image(elements);
}

void write_archive(const std::string& path, const std::vector<test_element>& elements)
{
    write_raw(path, archive_bytes(elements));
}

std::string write_raw(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the check below.
    file.close();
    if (!file)
        throw std::runtime_error("archive_writer: can't write " + path);
    return path;
}

std::string make_temp_dir()
{
    char pattern[] = "/tmp/bramblejack-test-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array.
    if (!mkdtemp(pattern))
        throw std::runtime_error("archive_writer: mkdtemp failed");
    return pattern;
}

std::vector<test_element> read_archive_elements(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto u8 = [&bytes](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])); };
    const auto u32 = [&](size_t at) { return u8(at) | u8(at + 1) << 8 | u8(at + 2) << 16 | u8(at + 3) << 24; };
    if (bytes.size() < 2)
        throw std::runtime_error("archive_writer: can't read " + path);
    const size_t count = u8(0) | u8(1) << 8;
    // Two elements need 2 + 25 * 2 = 52 bytes before any data.
    if (bytes.size() < 2 + 25 * count)
        throw std::runtime_error("archive_writer: short directory in " + path);
    std::vector<test_element> elements;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 2 + 25 * i;
        const size_t length = u32(entry);
        const size_t offset = u32(entry + 8);
        if (offset + length > bytes.size())
            throw std::runtime_error("archive_writer: element past the end in " + path);
        std::string name(bytes.data() + entry + 12, 13);
        // With no NUL in the field, find gives npos and all 13 bytes stay.
        name = name.substr(0, name.find('\0'));
        elements.push_back({name, bytes.substr(offset, length)});
    }
    return elements;
}

std::vector<test_element> with_elements(std::vector<test_element> base,
                                        const std::vector<test_element>& extra)
{
    // Added elements join base at once, so a later extra of the same name replaces an earlier one.
    for (const auto& e : extra) {
        bool replaced = false;
        for (auto& b : base) {
            if (b.name == e.name) {
                b.data = e.data;
                replaced = true;
            }
        }
        if (!replaced)
            base.push_back(e);
    }
    return base;
}
