// The resource archive reader.
//
// Plain stdio underneath: the directory is read anew at every lookup and
// ELEMENTGETS takes one byte at a time, both of which the stream buffer makes
// cheap. The archive may be damaged, so nothing here trusts a count, an offset
// or a length from the file: reads stop where the file stops.
#include "kit/archive.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/os_file.h"

namespace {

constexpr off_t directory_start = 2;
constexpr std::size_t entry_size = 25;
constexpr std::size_t length_field = 0;
constexpr std::size_t offset_field = 8;
constexpr std::size_t name_field = 12;
constexpr std::size_t name_size = 13;

struct reader_state {
    FILE* archive = nullptr;       // the open archive, if any
    unsigned element_count = 0;    // N as read from it
    FILE* plain = nullptr;         // a plain file opened in the archive's place
    FILE* current = nullptr;       // stream of the current element, or none
    unsigned long long left = 0;   // bytes of the current element not yet read
};

reader_state reader;

void drop_current()
{
    reader.current = nullptr;
    reader.left = 0;
}

void close_plain()
{
    if (reader.plain) {
        if (reader.current == reader.plain)
            drop_current();
        std::fclose(reader.plain);
        reader.plain = nullptr;
    }
}

uint32_t u32_at(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

long open_in_archive(const char* name)
{
    // The name as the directory holds it: a-z folded, nothing else. A stored
    // name ends with its NUL within 13 bytes, so a longer request can't match.
    char wanted[name_size];
    std::size_t wanted_length = 0;
    for (; name[wanted_length] != '\0'; ++wanted_length) {
        if (wanted_length == name_size - 1)
            return -1;
        char c = name[wanted_length];
        wanted[wanted_length] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    wanted[wanted_length] = '\0';

    if (fseeko(reader.archive, directory_start, SEEK_SET) != 0)
        return -1;
    unsigned char entry[entry_size];
    for (unsigned i = 0; i < reader.element_count; ++i) {
        // A count larger than the directory runs into the end of the file.
        if (std::fread(entry, 1, entry_size, reader.archive) != entry_size)
            return -1;
        if (std::memcmp(entry + name_field, wanted, wanted_length + 1) != 0)
            continue;
        uint32_t length = u32_at(entry + length_field);
        uint32_t offset = u32_at(entry + offset_field);
        if (fseeko(reader.archive, static_cast<off_t>(offset), SEEK_SET) != 0)
            return -1;
        reader.current = reader.archive;
        reader.left = length;
        return static_cast<long>(length);
    }
    return -1;
}

long open_plain(const char* name)
{
    close_plain();
    FILE* file = platform::open_file(name, "rb");
    if (!file)
        return -1;
    // Only a regular file has a length to give; a directory opens but can't be read.
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return -1;
    }
    reader.plain = file;
    reader.current = file;
    reader.left = static_cast<unsigned long long>(info.st_size);
    return static_cast<long>(info.st_size);
}

}  // namespace

int STARTRESOURCE(const char* file_name)
{
    close_resource();
    if (!file_name)
        return -1;
    FILE* file = platform::open_file(file_name, "rb");
    if (!file)
        return -1;
    unsigned char count[2];
    if (std::fread(count, 1, sizeof count, file) != sizeof count) {
        std::fclose(file);
        return -1;
    }
    reader.archive = file;
    reader.element_count = static_cast<unsigned>(count[0] | count[1] << 8);
    return static_cast<int>(reader.element_count);
}

long OPENELEMENT(const char* name)
{
    drop_current();
    if (!name)
        return -1;
    return reader.archive ? open_in_archive(name) : open_plain(name);
}

unsigned ELEMENTREAD(void* buffer, uint16_t count)
{
    if (!reader.current || !buffer)
        return 0;
    std::size_t wanted = count < reader.left ? count : static_cast<std::size_t>(reader.left);
    std::size_t got = std::fread(buffer, 1, wanted, reader.current);
    // The file ended inside the element: nothing more of it can come.
    reader.left = got < wanted ? 0 : reader.left - got;
    return static_cast<unsigned>(got);
}

char* ELEMENTGETS(char* buffer, uint8_t max)
{
    if (!reader.current || !buffer)
        return nullptr;
    std::size_t stored = 0;
    while (stored < max && reader.left > 0) {
        int c = std::getc(reader.current);
        if (c == EOF) {
            reader.left = 0;
            break;
        }
        --reader.left;
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (stored == 0)
        return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

void close_resource()
{
    drop_current();
    close_plain();
    if (reader.archive) {
        std::fclose(reader.archive);
        reader.archive = nullptr;
    }
    reader.element_count = 0;
}

uint8_t* load_element(const char* name, long* length_out)
{
    long length = OPENELEMENT(name);
    if (length_out)
        *length_out = length;
    if (length <= 0 || length >= 65536)
        return nullptr;
    // Zeroed first, so a short read from a damaged archive leaves zeros.
    auto* block = new (std::nothrow) uint8_t[static_cast<std::size_t>(length)]();
    if (block)
        ELEMENTREAD(block, static_cast<uint16_t>(length));
    return block;
}

void release_block(uint8_t* block)
{
    delete[] block;
}
