// Feeds arbitrary bytes to the archive reader as the archive file itself.
//
// Every input is looked up with a few fixed names and with the names its own
// directory holds, and its elements are read with reads and line reads of
// sizes taken from the input. Buffers are exactly as large as the reader is
// told, so the sanitizers see any byte written past them. Last, with no
// archive open, the input is opened as a plain file and must read back whole.
#include "kit/archive.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

// One file for the whole run: a memfd when we can have one, else a temp file.
const std::string& input_file(int& fd)
{
    static int file_fd = -1;
    static std::string path;
    if (file_fd < 0) {
        file_fd = memfd_create("fuzz_archive", 0);
        if (file_fd >= 0) {
            path = "/proc/self/fd/" + std::to_string(file_fd);
        } else {
            char name[] = "/tmp/fuzz_archive-XXXXXX";
            file_fd = mkstemp(name);
            check(file_fd >= 0, "can't make the input file");
            path = name;
            std::atexit([] { unlink(path.c_str()); });
        }
    }
    fd = file_fd;
    return path;
}

void put_input(int fd, const uint8_t* data, size_t size)
{
    check(ftruncate(fd, 0) == 0, "ftruncate");
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        check(n > 0, "pwrite");
        done += static_cast<size_t>(n);
    }
}

// Read sizes come from the input's own bytes, cycled.
struct knobs {
    const uint8_t* data;
    size_t size;
    size_t next = 0;
    uint8_t get() { return size ? data[next++ % size] : 0; }
};

// Reads the current element (of length `length`) in mixed pieces until it
// gives nothing; returns the bytes ELEMENTREAD delivered.
unsigned long long read_element(long length, size_t file_size, knobs& k)
{
    unsigned long long read = 0;
    bool ended = false;
    for (int step = 0; step < 48 && !ended; ++step) {
        uint8_t knob = k.get();
        if (knob & 1) {
            auto count = static_cast<uint16_t>(knob & 2 ? 65535 : knob >> 2);
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[count]);
            unsigned got = ELEMENTREAD(buffer.get(), count);
            check(got <= count, "read more than asked");
            read += got;
            ended = count > 0 && got == 0;
        } else {
            auto max = static_cast<uint8_t>(knob & 2 ? 80 : knob >> 2);
            std::unique_ptr<char[]> buffer(new char[max + 1u]);
            char* line = ELEMENTGETS(buffer.get(), max);
            if (!line) {
                ended = max > 0;
                continue;
            }
            check(line == buffer.get(), "line not in the buffer");
            size_t n = strnlen(line, max + 1u);
            check(n <= max, "line without its NUL");
            const void* feed = std::memchr(line, '\n', n);
            check(!feed || feed == line + n - 1, "line goes on past its line feed");
        }
    }
    check(read <= static_cast<unsigned long long>(length), "read past the element");
    check(read <= file_size, "read more than the file holds");
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = -1;
    const std::string& path = input_file(fd);
    put_input(fd, data, size);
    knobs k{data, size};

    int count = STARTRESOURCE(path.c_str());
    check(size < 2 ? count == -1 : count == (data[0] | data[1] << 8), "wrong element count");

    std::vector<std::string> names = {"T_EXIT.TXT", "cursor.l", "", "ABCDEFGHIJKLM", "ABCDEFGHIJKL"};
    for (int i = 0; i < count && i < 6; ++i) {
        size_t at = 2 + 25 * static_cast<size_t>(i) + 12;
        if (at + 13 > size)
            break;
        std::string stored(reinterpret_cast<const char*>(data + at), 13);
        stored.resize(std::strlen(stored.c_str()));
        names.push_back(stored);
        for (char& c : stored)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        names.push_back(stored);
    }
    if (size > 0) {
        size_t tail = size < 14 ? size : 14;
        std::string name(reinterpret_cast<const char*>(data + size - tail), tail);
        name.resize(std::strlen(name.c_str()));
        names.push_back(name);
    }

    for (const std::string& name : names) {
        long length = OPENELEMENT(name.c_str());
        check(length >= -1 && length <= 0xFFFFFFFFL, "length out of range");
        if (count < 0)
            check(length == -1, "found an element without an archive");
        read_element(length < 0 ? 0 : length, size, k);

        long loaded_length = -2;
        uint8_t* block = load_element(name.c_str(), &loaded_length);
        check(loaded_length == length, "load_element saw another length");
        if (block) {
            check(length > 0 && length < 65536, "loaded a block of the wrong size");
            volatile uint8_t last = block[length - 1];
            (void)last;
        }
        release_block(block);
    }

    // No archive: the file itself is the element and must come back whole.
    close_resource();
    check(OPENELEMENT(path.c_str()) == static_cast<long>(size), "plain file length");
    std::string back;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[65535]);
    while (unsigned got = ELEMENTREAD(buffer.get(), 65535))
        back.append(reinterpret_cast<char*>(buffer.get()), got);
    check(back.size() == size && (size == 0 || std::memcmp(back.data(), data, size) == 0),
          "plain file read back wrong");
    close_resource();
    return 0;
}
