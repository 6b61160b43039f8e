#include "icon.h"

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
