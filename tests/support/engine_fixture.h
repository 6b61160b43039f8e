// A small stage for actor and cast tests: a temporary archive of loops,
// the preload table, a cast, and pages 0 to 2 painted with a background.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cast.h"
#include "engine/loop.h"
#include "support/archive_writer.h"
#include "support/fatal.h"

// A ".l" element: cels given as (width, height, fill colour); each cel is a
// solid block but for pixel (0, 0), which is transparent.
std::string loop_element(const std::vector<std::vector<int>>& cels);

class EngineStage : public ::testing::Test {
protected:
    static constexpr uint8_t kBackground = 9;

    void SetUp() override;
    void TearDown() override;

    // Loads the named loop (fast or not) into the_preloads.
    void load(const char* name, uint8_t is_fast = 0);
    // An initialised actor of loop `name` at half-pixel (x, y).
    actor* make(const char* name, int16_t x, int16_t y, uint8_t priority = 1,
                doit_fn doit = nullptr, mover_fn mover = nullptr);
    // One frame as the game runs it: the hidden page is drawn, then shown.
    void frame();

    std::string dir;
    catch_fatal_stops fatal;
};
