/*
 * Gives each engine test a small archive of its own, cleared video pages and fresh global engine
 * objects, then takes them down again. Tests preload a loop, make actors from it and step frames,
 * all through the globals that SetUp fills.
 */
#include "support/engine_fixture.h"

#include <filesystem>

#include "engine/vga.h"
#include "kit/archive.h"
#include "modex/modex.h"
#include "support/archive_writer.h"

std::string loop_element(const std::vector<std::vector<int>>& cels) {
    // The count and both dimensions take one byte each, so none may pass 255. A cel {2, 2, 1}
    // becomes the bytes 2, 2, 0, 1, 1, 1.
    std::string e(1, static_cast<char>(cels.size()));
    for (const auto& c : cels) {
        e += static_cast<char>(c[0]);
        e += static_cast<char>(c[1]);
        std::string pixels(static_cast<size_t>(c[0] * c[1]), static_cast<char>(c[2]));
        pixels[0] = 0;
        e += pixels;
    }
    return e;
}

void EngineStage::SetUp() {
    dir = make_temp_dir();
    write_archive(dir + "/data.mbx",
                  {{"ONE.L", loop_element({{4, 4, 5}})},
                   {"THREE.L", loop_element({{2, 2, 1}, {4, 2, 2}, {6, 2, 3}})},
                   {"BIG.L", loop_element({{8, 6, 7}})}});
    ASSERT_EQ(STARTRESOURCE((dir + "/data.mbx").c_str()), 3);
    SET320X200MODE();
    for (int p = 0; p < 3; ++p) {
        FILLRECTANGLEX(0, 0, 320, 200, page_offsets[p], kBackground);
    }
    the_preloads = new preloads;
    download_pos = 48000;
    new cast;  // becomes game_cast
    displayed_page = 0;
    non_displayed_page = 1;
}

void EngineStage::TearDown() {
    // The cast goes first, while the preloads and the archive are still there.
    delete game_cast;
    if (the_preloads != nullptr) {
        delete the_preloads;
        the_preloads = nullptr;
    }
    close_resource();
    std::filesystem::remove_all(dir);
}

void EngineStage::load(const char* name, uint8_t is_fast) {
    std::string copy = name;
    the_preloads->add(copy.data(), is_fast);
}

actor* EngineStage::make(const char* name, int16_t x, int16_t y, uint8_t priority, doit_fn doit,
                         mover_fn mover) {
    actor* a = game_cast->add(doit, mover, priority);
    std::string copy = name;
    a->init(0, 0, 0, copy.data(), 5, 1);
    // A negative position wraps in the cast: -1 is passed as 65535.
    a->put_at_mapxy(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 0);
    return a;
}

void EngineStage::frame() {
    // The flip swaps pages 0 and 1, so the first frame after SetUp is built on page 1.
    non_displayed_page = static_cast<uint8_t>(displayed_page ^ 1);
    game_cast->doit();
    displayed_page = non_displayed_page;
}
