#include "boss_kit.h"

namespace boss_kit {

const std::vector<material>& materials() {
    static const std::vector<material> m = {
        // crimson armour
        {{65, pal::red, 149, 148, 147, pal::blood}, pal::white},
        // steel frame and joints (the steel ramp runs dark to light)
        {{pal::steel + 7, pal::steel + 6, pal::steel + 5, pal::steel + 3, pal::steel + 2, pal::steel + 1}, pal::white},
        // gold trim
        {{pal::gold, pal::gold + 2, pal::gold + 4, pal::gold + 5, pal::gold + 7, pal::dark_brown}, pal::white},
        // dark machinery in the gaps
        {{pal::steel + 3, pal::steel + 2, pal::steel + 1, pal::steel, pal::shadow, pal::deep_shadow}, 0},
        // glowing parts: the light comes from within, so they stay bright
        {{pal::fire_band + 15, pal::fire_band + 14, pal::fire_band + 13, pal::fire_band + 12, pal::fire_band + 11,
          pal::fire_band + 10},
         0},
        // teal armour
        {{pal::teal + 1, pal::teal + 2, pal::teal + 3, pal::teal + 4, pal::teal + 6, pal::teal + 7}, pal::white},
        // violet armour
        {{pal::violet + 1, pal::violet + 2, pal::violet + 3, pal::violet + 4, pal::violet + 6, pal::violet + 7},
         pal::white},
        // living flesh
        {{pal::rose + 1, pal::rose + 2, pal::red, 149, 148, pal::blood}, pal::rose},
        // bone and teeth
        {{pal::white, pal::cream, pal::stone + 1, pal::stone + 3, pal::stone + 5, pal::stone + 6}, 0},
        // blue jet flame
        {{pal::white, pal::sky_band + 14, pal::sky_band + 12, pal::sky_band + 10, pal::sky_band + 8,
          pal::sky_band + 6},
         0},
    };
    return m;
}

}  // namespace boss_kit
