#include <gtest/gtest.h>

#include "engine/vga.h"
#include "modex/modex.h"
#include "support/engine_fixture.h"

namespace {

class Cast : public EngineStage {
protected:
    void SetUp() override {
        EngineStage::SetUp();
        load("one.l");
        load("big.l");
    }
    static uint16_t pixel(int x, int y, int page) {
        return READPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(y), page_offsets[page]);
    }
};

actor* appended = nullptr;
int appended_doits = 0;

}  // namespace

TEST_F(Cast, FrontIsBehindAndBackIsInFront) {
    actor* middle = make("big.l", 20, 20, 1);  // 8x6 of colour 7 at (10, 10)
    actor* back = make("one.l", 24, 24, 0);    // 4x4 of colour 5 at (12, 12)
    actor* front = make("one.l", 28, 22, 1);   // at (14, 11)
    ASSERT_EQ(game_cast->size, 3);
    EXPECT_EQ(game_cast->the_actors[0], back);
    EXPECT_EQ(game_cast->the_actors[1], middle);
    EXPECT_EQ(game_cast->the_actors[2], front);
    frame();
    EXPECT_EQ(pixel(13, 13, 1), 7);  // the middle one covers the back one
    EXPECT_EQ(pixel(15, 12, 1), 5);  // the front one covers the middle one
    EXPECT_EQ(pixel(10, 10, 1), kBackground);  // each cel's transparent corner

    game_cast->remove(middle);
    EXPECT_EQ(game_cast->size, 2);
    EXPECT_EQ(game_cast->the_actors[0], back);
    EXPECT_EQ(game_cast->the_actors[1], front);
    EXPECT_EQ(game_cast->the_actors[2], nullptr);
    actor stranger(nullptr, nullptr);
    game_cast->remove(&stranger);  // not in the list: nothing happens
    EXPECT_EQ(game_cast->size, 2);
}

TEST_F(Cast, ErasesTheImageOfTwoFramesAgoOnEachPage) {
    actor* a = make("one.l", 100, 100);
    a->x_step = 20;  // ten pixels a frame
    frame();         // page 1: moved from x 50 to 60, drawn there
    frame();         // page 0: drawn at 70
    EXPECT_EQ(pixel(61, 51, 1), 5);
    EXPECT_EQ(pixel(71, 51, 0), 5);
    frame();  // page 1 again: the image at 60 goes, the one at 80 comes
    EXPECT_EQ(pixel(61, 51, 1), kBackground);
    EXPECT_EQ(pixel(81, 51, 1), 5);
    EXPECT_EQ(pixel(71, 51, 0), 5);  // the other page is not touched
}

TEST_F(Cast, DeletedActorVanishesAtOnceAndLeavesTwoFramesLater) {
    actor* a = make("one.l", 100, 100);
    frame();
    frame();
    ASSERT_EQ(pixel(51, 51, 0), 5);
    ASSERT_EQ(pixel(51, 51, 1), 5);
    a->set(sig_deleting);
    frame();  // page 1: erased, not drawn, del_count set
    EXPECT_EQ(pixel(51, 51, 1), kBackground);
    EXPECT_EQ(game_cast->size, 1);
    EXPECT_TRUE(a->has(sig_del_count));
    frame();  // page 0: erased, removed
    EXPECT_EQ(pixel(51, 51, 0), kBackground);
    EXPECT_EQ(game_cast->size, 0);
}

TEST_F(Cast, AdjacentDeletionsLeaveOneFrameApart) {
    actor* first = make("one.l", 10, 10);
    actor* second = make("one.l", 30, 10);
    actor* third = make("one.l", 50, 10);
    frame();
    first->set(sig_deleting);
    second->set(sig_deleting);
    frame();
    EXPECT_EQ(game_cast->size, 3);
    frame();  // the first goes; the second slides into its slot and is skipped
    EXPECT_EQ(game_cast->size, 2);
    EXPECT_EQ(game_cast->the_actors[0], second);
    frame();
    EXPECT_EQ(game_cast->size, 1);
    EXPECT_EQ(game_cast->the_actors[0], third);
}

TEST_F(Cast, ActorAddedDuringThePassRunsAndDrawsThatFrame) {
    appended = nullptr;
    appended_doits = 0;
    make("one.l", 10, 10, 1, [](actor* self) {
        if (appended != nullptr) return;
        appended = game_cast->add([](actor*) { ++appended_doits; }, nullptr, 1);
        std::string name = "big.l";
        appended->init(4, 0, 0, name.data(), 0, 6);
        appended->put_at_mapxy(200, 200, 0);
        (void)self;
    });
    frame();
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended_doits, 1);
    EXPECT_EQ(appended->x, 204);  // moved in the same pass
    EXPECT_EQ(pixel(103, 101, 1), 7);  // and drawn: at (102, 100)
}

TEST_F(Cast, DrawOnlyIsNeverErasedAndNoCyclerKeepsItsCel) {
    actor* trail = make("one.l", 100, 100);
    trail->set(sig_draw_only);
    trail->x_step = 20;
    actor* still = make("big.l", 300, 300);
    still->set(sig_no_cycler);
    for (int f = 0; f < 4; ++f) frame();
    EXPECT_EQ(pixel(61, 51, 1), 5);  // every old image stays
    EXPECT_EQ(pixel(81, 51, 1), 5);
    EXPECT_TRUE(still->has(sig_new_looping));  // never cycled
    EXPECT_EQ(still->shiftw, 8);
}

TEST_F(Cast, FullCastStops) {
    for (int i = 0; i < 34; ++i) make("one.l", static_cast<int16_t>(i * 10), 0);
    EXPECT_EQ(game_cast->size, 34);
    EXPECT_FATAL(game_cast->add(nullptr, nullptr, 0), "Cast full!");
    EXPECT_FATAL(game_cast->add(nullptr, nullptr, 1), "Cast full!");
    EXPECT_EQ(game_cast->size, 34);
    game_cast->kill_all();
    EXPECT_EQ(game_cast->size, 0);
    EXPECT_EQ(game_cast->the_actors[0], nullptr);
}

TEST_F(Cast, ForceUpdateDrawsBothPagesAndKeepsThePage) {
    make("one.l", 100, 100);
    non_displayed_page = 1;
    game_cast->force_update();
    EXPECT_EQ(non_displayed_page, 1);
    EXPECT_EQ(pixel(51, 51, 0), 5);
    EXPECT_EQ(pixel(51, 51, 1), 5);
}

TEST_F(Cast, FastActorsDrawFromVideoMemoryUntilReset) {
    std::string name = "one.l";
    the_preloads->add(name.data(), 1);
    actor* a = make("one.l", 101, 100);  // odd pixel: alignment 2 of x 50
    a->make_fast_actor();
    frame();
    EXPECT_EQ(pixel(51, 51, 1), 5);
    EXPECT_EQ(pixel(50, 50, 1), kBackground);
    game_cast->reset_fast_actors();
    EXPECT_EQ(a->fast_actor, 0);
    EXPECT_EQ(download_pos, 48000);
    frame();
    EXPECT_EQ(pixel(51, 51, 0), 5);
}
