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

bool write_icon_png(const std::string& file, const canvas& art, int side) {
    if (art.width() <= 0 || art.width() != art.height() || side % art.width() != 0) return false;
    const int scale = side / art.width();
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t v = art.at(x / scale, y / scale);
            const rgb c = master_palette[v];
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = v == 0 ? 0 : 255;
        }
    }
    return platform::write_rgba_png(file, side, side, rgba.data());
}
