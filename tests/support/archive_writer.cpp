#include "support/archive_writer.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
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
    file.close();
    if (!file)
        throw std::runtime_error("archive_writer: can't write " + path);
    return path;
}

std::string make_temp_dir()
{
    char pattern[] = "/tmp/bramblejack-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("archive_writer: mkdtemp failed");
    return pattern;
}
