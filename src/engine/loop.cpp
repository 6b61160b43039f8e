#include "engine/loop.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/utils.h"
#include "kit/archive.h"

preloads* the_preloads = nullptr;
uint16_t download_pos = 32000;

namespace {

// Page 3 ends with the plane: a download must not wrap into page 0.
constexpr uint32_t kVideoEnd = 65536;

void free_aligned(AlignedMaskedImage* image) {
    if (image == nullptr) return;
    delete[] image->SrcPtr;
    delete image;
}

void free_fast(FastMaskedImage* image) {
    if (image == nullptr) return;
    for (AlignedMaskedImage*& aligned : image->Alignments) free_aligned(aligned);
    delete image;
}

struct fast_deleter {
    void operator()(FastMaskedImage* image) const { free_fast(image); }
};
using fast_holder = std::unique_ptr<FastMaskedImage, fast_deleter>;

// One row of plane masks for alignment a: bit p of byte c is set when the
// pixel that lands in plane p of address c is opaque.
void build_mask_row(const uint8_t* pixels, int w, int a, uint8_t* out) {
    int bit = a;
    uint8_t byte = 0;
    for (int x = 0; x < w; ++x) {
        if (pixels[x] != 0) byte = static_cast<uint8_t>(byte | 1u << bit);
        if (++bit > 3) {
            *out++ = byte;
            byte = 0;
            bit = 0;
        }
    }
    if (bit != 0) *out = byte;
}

uint8_t read_byte(const char* failure) {
    uint8_t value = 0;
    if (ELEMENTREAD(&value, 1) != 1) terminate(failure);
    return value;
}

}  // namespace

loop::loop() = default;

loop::~loop() {
    reset_if_fast();
    // A load that failed half-way leaves cels past the ones counted good.
    for (MaskedImage*& cel : cels) {
        if (cel == nullptr) continue;
        delete[] cel->sprite_data;
        delete cel;
        cel = nullptr;
    }
    delete[] name;
}

void loop::download() {
    // A ball set may name the same loop twice; one set of copies draws both.
    if (is_fast != 0) return;

    // Held here until every cel is down, so a fatal stop half-way leaves the
    // loop as it was and frees what was made.
    fast_holder made[8];
    // download_pos wraps to 0 when the area was filled to its last address:
    // that means full, never page 0.
    uint32_t offset = download_pos == 0 ? kVideoEnd : download_pos;
    for (int c = 0; c < max_cel; ++c) {
        const MaskedImage* cel = cels[c];
        const int w = cel->wide;
        const int h = cel->high;
        // The four copies of a cel take h * (w + 3) addresses in all.
        if (offset + static_cast<uint32_t>(h * (w + 3)) > kVideoEnd) {
            terminate("Out of sprite memory!");
        }

        made[c].reset(new (std::nothrow) FastMaskedImage);
        if (!made[c]) terminate("No heap to create FastImage");
        made[c]->wide = cel->wide;
        made[c]->high = cel->high;

        for (int a = 0; a < 4; ++a) {
            auto* aligned = new (std::nothrow) AlignedMaskedImage;
            if (aligned == nullptr) terminate("Can't malloc for new image!");
            made[c]->Alignments[a] = aligned;
            const int image_width = (w + a + 3) / 4;
            aligned->ImageWidth = static_cast<int16_t>(image_width);
            aligned->ImagePtr = static_cast<uint16_t>(offset);

            COPYSYSTEMTOSCREENX(0, 0, cel->wide, cel->high, static_cast<int16_t>(a), 0,
                                cel->sprite_data, aligned->ImagePtr, cel->wide,
                                static_cast<int16_t>(4 * image_width));

            aligned->SrcPtr = new (std::nothrow) uint8_t[static_cast<size_t>(image_width * h)];
            if (aligned->SrcPtr == nullptr) terminate("No room for Mask!");
            for (int y = 0; y < h; ++y) {
                build_mask_row(cel->sprite_data + y * w, w, a, aligned->SrcPtr + y * image_width);
            }
            offset += static_cast<uint32_t>(image_width * h);
        }
    }

    for (int c = 0; c < max_cel; ++c) fast_cels[c] = made[c].release();
    download_pos = static_cast<uint16_t>(offset);
    is_fast = 1;
}

void loop::reset_if_fast() {
    if (is_fast == 0) return;
    for (FastMaskedImage*& fast : fast_cels) {
        free_fast(fast);
        fast = nullptr;
    }
    is_fast = 0;
}

preloads::preloads() = default;

preloads::~preloads() {
    for (int i = 0; i < size; ++i) delete storage[i];
}

loop* preloads::find(const char* name_in) {
    for (int i = 0; i < size; ++i) {
        if (std::strcmp(storage[i]->name, name_in) == 0) return storage[i];
    }
    return nullptr;
}

void preloads::add(char* name_in, uint8_t is_fast) {
    if (name_in == nullptr) return;
    for (char* p = name_in; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }

    if (loop* known = find(name_in)) {
        if (is_fast != 0) known->download();
        return;
    }
    if (size == 100) terminate("Preloads full!");

    // Owned here until the whole load has worked; a fatal stop frees it.
    std::unique_ptr<loop> fresh(new (std::nothrow) loop);
    if (!fresh) terminate("No room for loop!");
    const size_t length = std::strlen(name_in);
    fresh->name = new (std::nothrow) char[length + 1];
    if (fresh->name == nullptr) terminate("No room for loop!");
    std::memcpy(fresh->name, name_in, length + 1);

    if (OPENELEMENT(fresh->name) == -1) terminate("Can't open view file!");
    fresh->max_cel = read_byte("Read error max_cel!");
    if (fresh->max_cel == 0 || fresh->max_cel > 8) terminate("Bad view file!");

    for (int c = 0; c < fresh->max_cel; ++c) {
        MaskedImage* cel = fresh->cels[c] = new (std::nothrow) MaskedImage;
        if (cel == nullptr) terminate("No room for masked Image load!");
        const uint8_t image_width = read_byte("Read error image_width!");
        const uint8_t image_height = read_byte("Read error image_height!");
        if (image_width == 0 || image_height == 0) terminate("Bad view file!");
        cel->wide = image_width;
        cel->high = image_height;

        const auto bytes = static_cast<uint16_t>(image_width * image_height);
        cel->sprite_data = new (std::nothrow) uint8_t[bytes];
        if (cel->sprite_data == nullptr) terminate("No room for View!");
        if (ELEMENTREAD(cel->sprite_data, bytes) != bytes) terminate("Error reading in sprite!");
    }

    if (is_fast != 0) fresh->download();
    storage[size] = fresh.release();
    ++size;
}

void preloads::reset_fast_loops() {
    for (int i = 0; i < size; ++i) storage[i]->reset_if_fast();
}
