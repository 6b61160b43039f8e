// What made a record: the game's version and a checksum of the data archive
// it was played with, written as comments at its head. A replay on other
// data may play another game, so it says so before it starts.
#include <array>
#include <cstdio>
#include <string>

#include "platform/os_file.h"
#include "platform/platform_state.h"

namespace platform::detail {

namespace {

// CRC-32 as zip and PNG compute it (reflected, polynomial 0xEDB88320).
uint32_t crc32_update(uint32_t crc, const unsigned char* bytes, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace

std::string data_checksum() {
    std::FILE* f = open_file(data_file_path("data.mbx"), "rb");
    if (f == nullptr) return {};
    uint32_t crc = 0;
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) crc = crc32_update(crc, buffer, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return std::string("crc32 ") + text;
}

void write_provenance(std::FILE* record) {
    std::fprintf(record, "# bramblejack %s\n", BRAMBLEJACK_VERSION);
    const std::string data = data_checksum();
    std::fprintf(record, "# data %s\n", data.empty() ? "unknown" : data.c_str());
}

void check_provenance(const input_script& played) {
    const std::string name = cfg.input_file.empty() ? std::string("the record") : cfg.input_file;
    if (!played.data_checksum.empty()) {
        const std::string data = data_checksum();
        if (data != played.data_checksum) {
            console_error(("bramblejack: " + name + " was recorded with other data (" + played.data_checksum +
                           ", this is " + (data.empty() ? "unknown" : data) + "); it may play differently\n")
                              .c_str());
        }
    }
    if (!played.version.empty() && played.version != BRAMBLEJACK_VERSION) {
        console_error(("bramblejack: " + name + " was recorded with version " + played.version +
                       " (this is " BRAMBLEJACK_VERSION "); it may play differently\n")
                          .c_str());
    }
}

}  // namespace platform::detail
