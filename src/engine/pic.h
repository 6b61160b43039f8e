// Full-screen PCX pictures from the archive.
#pragma once

#include <cstdint>

#include "engine/actor.h"

// Decodes a 256-colour PCX image into page `page` (colour 0 transparent)
// and takes its colour table into `palette`; the display's colours are not
// touched. Damaged data never reads or writes outside the buffers.
void showpic(int16_t page, const uint8_t* array, uint16_t size);

class pic : public gfxobj {
public:
    explicit pic(const char* name_in);
    ~pic() override;

    using gfxobj::init;
    // Draws the picture on `page` and frees its data; with set_pal, uploads
    // its colours one frame later.
    void init(uint8_t set_pal);

    const char* file_name = nullptr;
    uint8_t* pcx_file = nullptr;
    uint16_t size = 0;
};

// The picture being shown, while show_picture has it.
extern pic* my_pic;

// Loads a picture, draws it on the page (with its colours when set_pal)
// and frees it: the way every full-screen picture is shown.
void show_picture(const char* name, uint8_t page, uint8_t set_pal);
