/*
 * Builds the whole picture in memory as one string. The sizes are checked before anything is
 * written, then come a 128-byte header, the rows as put_run codes, a marker byte and the colour
 * table. Each row is first copied into a padded line buffer, so the run search never sees the
 * neighbouring row.
 */
#include "engine/pcx_encoder.h"

#include <stdexcept>

namespace {

void put_u16(std::string& out, std::size_t at, int v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

// count must be 1..63, because it shares its byte with the two top bits that mark a run. Five
// pixels of 7 become 197, 7; a lone 200 becomes 193, 200, since by itself it would read as a run
// of 8.
void put_run(std::string& out, int count, uint8_t value) {
    // A lone byte below 192 stands for itself; anything else needs a count.
    if (count == 1 && value < 192) {
        out.push_back(static_cast<char>(value));
        return;
    }
    out.push_back(static_cast<char>(192 | count));
    out.push_back(static_cast<char>(value));
}

}  // namespace

std::string encode_pcx(int width, int height, const std::vector<uint8_t>& pixels,
                       const std::vector<uint8_t>& rgb768) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        throw std::invalid_argument("encode_pcx: width and height must be 1..65535");
    }
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("encode_pcx: pixels must hold width x height bytes");
    }
    if (rgb768.size() != 768) throw std::invalid_argument("encode_pcx: the colour table is 768 bytes");

    const int bytes_per_line = (width + 1) & ~1;
    std::string out(128, '\0');
    out[0] = 10;  // manufacturer: ZSoft
    out[1] = 5;   // version 5: has a 256-colour table
    out[2] = 1;   // run-length encoded
    out[3] = 8;   // bits per pixel
    put_u16(out, 4, 0);
    put_u16(out, 6, 0);
    // The corners are inclusive: a width of 320 is stored as 319, and a reader adds the 1 back.
    put_u16(out, 8, width - 1);
    put_u16(out, 10, height - 1);
    put_u16(out, 12, 72);
    put_u16(out, 14, 72);
    out[65] = 1;  // one colour plane
    put_u16(out, 66, bytes_per_line);
    put_u16(out, 68, 1);  // colour palette

    std::vector<uint8_t> line(static_cast<std::size_t>(bytes_per_line));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < bytes_per_line; ++x) {
            line[static_cast<std::size_t>(x)] =
                x < width ? pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)]
                          : 0;
        }
        // Runs never cross a row end.
        for (int x = 0; x < bytes_per_line;) {
            const uint8_t v = line[static_cast<std::size_t>(x)];
            int n = 1;
            while (x + n < bytes_per_line && n < 63 && line[static_cast<std::size_t>(x + n)] == v) ++n;
            put_run(out, n, v);
            x += n;
        }
    }

    // showpic finds the table by counting 768 bytes back from the end, so nothing may be appended
    // after it.
    out.push_back(12);  // the colour table follows
    out.append(reinterpret_cast<const char*>(rgb768.data()), rgb768.size());
    return out;
}
