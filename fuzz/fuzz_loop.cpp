// Feeds arbitrary bytes to the loop loader as the ".l" element "F.L" of an
// archive.
//
// The input is loaded slow and then made fast on one table, and loaded fast
// straight away on another. Every load must end exactly as an independent
// reading of the bytes says: the loop, or the fatal stop with its message
// (the fatal handler throws, so a stop frees what the load had made). A loop
// that loads must hold the input's pixels; a fast one must hold them in
// video memory in all four alignments, with masks to match.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/loop.h"
#include "engine/utils.h"
#include "kit/archive.h"
#include "modex/modex.h"
#include "fuzz_check.h"

namespace {

struct fatal_stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void throw_fatal_stop(const char* message) { throw fatal_stop(message); }

// One file for the whole run: a memfd when we can have one, else a temp file.
const std::string& archive_file(int& fd) {
    static int file_fd = -1;
    static std::string path;
    if (file_fd < 0) {
        file_fd = memfd_create("fuzz_loop", 0);
        if (file_fd >= 0) {
            path = "/proc/self/fd/" + std::to_string(file_fd);
        } else {
            char name[] = "/tmp/fuzz_loop-XXXXXX";
            file_fd = mkstemp(name);
            check(file_fd >= 0, "can't make the archive file");
            path = name;
            std::atexit([] { unlink(path.c_str()); });
        }
    }
    fd = file_fd;
    return path;
}

void put_u32(std::string& out, size_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// An archive of one element, "F.L", holding the input.
void write_archive(int fd, const uint8_t* data, size_t size) {
    std::string bytes("\x01\x00", 2);
    put_u32(bytes, size);
    put_u32(bytes, 0);
    put_u32(bytes, 2 + 25);
    bytes += std::string("F.L", 3) + std::string(10, '\0');
    bytes.append(reinterpret_cast<const char*>(data), size);
    check(ftruncate(fd, 0) == 0, "ftruncate");
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        check(n > 0, "pwrite");
        done += static_cast<size_t>(n);
    }
}

// How the load of these bytes must end: "" for a loop, else the message.
std::string verdict(const uint8_t* data, size_t size, bool fast) {
    size_t at = 0;
    if (size == 0) return "Read error max_cel!";
    const int count = data[at++];
    if (count == 0 || count > 8) return "Bad view file!";
    uint32_t need = 0;
    for (int c = 0; c < count; ++c) {
        if (at == size) return "Read error image_width!";
        const uint32_t w = data[at++];
        if (at == size) return "Read error image_height!";
        const uint32_t h = data[at++];
        if (w == 0 || h == 0) return "Bad view file!";
        if (size - at < w * h) return "Error reading in sprite!";
        at += w * h;
        need += h * (w + 3);
    }
    if (fast && 48000 + need > 65536) return "Out of sprite memory!";
    return "";
}

// Runs one add; returns "" or the fatal message.
std::string try_add(preloads& table, const char* name, uint8_t is_fast) {
    char buffer[8];
    std::strncpy(buffer, name, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    try {
        table.add(buffer, is_fast);
    } catch (const fatal_stop& stop) {
        return stop.what();
    }
    check(std::strcmp(buffer, "f.l") == 0, "name not lower-cased in place");
    return "";
}

// The loop holds the input's cels; when fast, video memory and the masks
// hold them too.
void check_loop(const loop& l, const uint8_t* data) {
    check(std::strcmp(l.name, "f.l") == 0, "wrong name");
    check(l.max_cel == data[0], "wrong cel count");
    size_t at = 1;
    uint32_t offset = 48000;
    for (int c = 0; c < l.max_cel; ++c) {
        const MaskedImage& cel = *l.cels[c];
        const int w = data[at], h = data[at + 1];
        at += 2;
        check(cel.wide == w && cel.high == h, "wrong cel size");
        check(std::memcmp(cel.sprite_data, data + at, static_cast<size_t>(w * h)) == 0, "wrong pixels");
        at += static_cast<size_t>(w * h);
        if (l.is_fast == 0) continue;

        const FastMaskedImage& fast = *l.fast_cels[c];
        check(fast.wide == w && fast.high == h, "wrong fast size");
        for (int a = 0; a < 4; ++a) {
            const AlignedMaskedImage& image = *fast.Alignments[a];
            const int width = image.ImageWidth;
            check(width == (w + a + 3) / 4, "wrong ImageWidth");
            check(image.ImagePtr == offset, "copies not packed from 48000");
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t pixel = cel.sprite_data[y * w + x];
                    const int address = image.ImagePtr + y * width + ((a + x) >> 2);
                    const int plane = (a + x) & 3;
                    check(vga.planes[plane][address] == pixel, "wrong pixel in video memory");
                    const uint8_t mask = image.SrcPtr[y * width + ((a + x) >> 2)];
                    check(((mask >> plane) & 1) == (pixel != 0 ? 1 : 0), "wrong mask bit");
                }
                for (int k = 0; k < width; ++k)
                    check(image.SrcPtr[y * width + k] < 16, "high mask bits set");
            }
            offset += static_cast<uint32_t>(width * h);
        }
    }
    if (l.is_fast != 0) check(download_pos == offset, "download_pos not past the copies");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_fatal_handler(throw_fatal_stop);
    int fd = -1;
    const std::string& path = archive_file(fd);
    write_archive(fd, data, size);
    check(STARTRESOURCE(path.c_str()) == 1, "archive did not open");

    const std::string slow = verdict(data, size, false);
    const std::string fast = verdict(data, size, true);

    // Loaded for a menu, then made fast for a room, then released.
    {
        preloads table;
        download_pos = 48000;
        check(try_add(table, "F.L", 0) == slow, "slow load ended wrong");
        check(table.size == (slow.empty() ? 1 : 0), "table size after the slow load");
        if (table.size == 1) {
            check_loop(*table.storage[0], data);
            check(try_add(table, "f.L", 1) == fast, "download ended wrong");
            check(table.storage[0]->is_fast == (fast.empty() ? 1 : 0), "is_fast after the download");
            check_loop(*table.storage[0], data);
            table.reset_fast_loops();
            check(table.storage[0]->is_fast == 0, "still fast after the reset");
        }
    }
    // Loaded fast for a room straight away.
    {
        preloads table;
        download_pos = 48000;
        check(try_add(table, "f.l", 1) == fast, "fast load ended wrong");
        check(table.size == (fast.empty() ? 1 : 0), "table size after the fast load");
        if (table.size == 1) check_loop(*table.storage[0], data);
    }
    close_resource();
    set_fatal_handler(nullptr);
    return 0;
}
