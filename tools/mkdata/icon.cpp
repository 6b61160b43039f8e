#include "icon.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/platform.h"

canvas compose_icon(const std::function<const canvas&(const std::string&)>& first_cel) {
    const canvas& hero = first_cel("kidshoot.l");
    const canvas& shot = first_cel("shot.l");
    // Two small yellow balls: the halves of the one his bolt has just split.
    const canvas& half = first_cel("sb_yel.l");
    canvas icon(kIconSide, kIconSide);
    const int hero_x = (kIconSide - hero.width()) / 2;
    const int hero_y = kIconSide - hero.height();
    // The bolt centred on the barrel (columns 7 to 9 of his cel), its tail
    // hidden behind the blaster.
    icon.blit(shot, hero_x + 7, hero_y - shot.height() + 4);
    icon.blit(half, 0, 0);
    icon.blit(half.mirrored(), kIconSide - half.width(), 0);
    icon.blit(hero, hero_x, hero_y);
    return icon;
}

namespace {

// art at a whole scale with its top-left corner at (at, at) of a side x
// side square; clear pixels are `ground`, transparent when ground is null.
bool write_scaled(const std::string& file, const canvas& art, int side, int scale, int at,
                  const rgb* ground) {
    if (art.width() <= 0 || art.width() != art.height() || scale <= 0 || at < 0 ||
        at + art.width() * scale > side) {
        return false;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool inside = x >= at && y >= at && x < at + art.width() * scale &&
                                y < at + art.width() * scale;
            const uint8_t v = inside ? art.at((x - at) / scale, (y - at) / scale) : 0;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
            if (v == 0 && ground == nullptr) continue;  // clear: all four bytes 0
            const rgb c = v != 0 ? master_palette[v] : *ground;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return platform::write_rgba_png(file, side, side, rgba.data());
}

}  // namespace

bool write_icon_png(const std::string& file, const canvas& art, int side) {
    if (art.width() <= 0 || side % art.width() != 0) return false;
    return write_scaled(file, art, side, side / art.width(), 0, nullptr);
}

bool write_maskable_icon_png(const std::string& file, const canvas& art, int side) {
    if (art.width() <= 0) return false;
    // The safe circle's radius is 2/5 of the side; a square of 9/16 of the
    // side fits inside it, corners and all.
    const int scale = side * 9 / 16 / art.width();
    return write_scaled(file, art, side, scale, (side - art.width() * scale) / 2,
                        &master_palette[pal::backdrop]);
}

bool write_icon_ico(const std::string& file, const canvas& art) {
    const int sides[] = {32, 64, 128, 256};
    std::vector<std::string> images;
    for (int side : sides) {
        const std::string part = file + "." + std::to_string(side) + ".png";
        const bool drawn = write_icon_png(part, art, side);
        std::ifstream in(part, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        in.close();
        std::remove(part.c_str());
        if (!drawn) return false;
        images.push_back(bytes.str());
    }
    // ICONDIR, then an ICONDIRENTRY for each image, then the images; all
    // little-endian.
    std::string ico;
    auto put = [&ico](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) ico.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    put(0, 2);
    put(1, 2);  // an icon, not a cursor
    put(static_cast<uint32_t>(images.size()), 2);
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        put(static_cast<uint32_t>(sides[i] & 0xFF), 1);  // 256 is written 0
        put(static_cast<uint32_t>(sides[i] & 0xFF), 1);
        put(0, 1);   // no palette
        put(0, 1);
        put(1, 2);   // planes
        put(32, 2);  // bits per pixel
        put(static_cast<uint32_t>(images[i].size()), 4);
        put(offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) ico += image;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(ico.data(), static_cast<std::streamsize>(ico.size()));
    return static_cast<bool>(out.flush());
}
