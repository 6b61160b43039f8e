// The attract mode's scripts, as shipped in scripts.mbx: each of Rounds 1
// to 4 replayed under ten seeds breaks balls every time and clears its
// round in most runs, the way a good player would.
#include <gtest/gtest.h>

#include "engine/cast.h"
#include "engine/utils.h"
#include "game/globals.h"
#include "game/main_loop.h"
#include "game/rooms.h"
#include "persist/script.h"
#include "platform/platform.h"
#include "support/game_stage.h"

namespace {

class Demo : public GameStage {
protected:
    struct result {
        bool cleared = false;
        int hits = 0;  // balls broken
    };
    // The round as the attract mode plays it, from a start at this seed.
    result replay(uint8_t round, uint32_t seed) {
        platform::config cfg;
        cfg.headless = true;
        cfg.data_file = BRAMBLEJACK_DATA_FILE;
        cfg.seed_set = true;
        cfg.seed = seed;
        cfg.log_file = dir + "/run.log";  // a fresh log for each replay
        platform::start(cfg, nullptr);
        // The generators as a fresh program has them, whatever ran before.
        last_rand = 123;
        rtl_srand(1);
        begin(round, false);
        demo_mode = 1;
        play_script();
        result r;
        const size_t splits_before = events("split_ball").size();
        for (int frame = 0; frame < 6000 && stop_game == 0; ++frame) play_frame();
        r.cleared = stop_game != 0 && game_round == round + 1;
        r.hits = static_cast<int>(events("split_ball").size() - splits_before);
        demo_mode = 0;
        return r;
    }
};

}  // namespace

TEST_F(Demo, EachShippedScriptPlaysItsRoundWell) {
    load_all_scripts();
    for (uint8_t round = 0; round < 4; ++round) {
        int cleared = 0;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            const result r = replay(round, seed);
            EXPECT_GT(r.hits, 0) << "Round " << round + 1 << ", seed " << seed;
            cleared += r.cleared ? 1 : 0;
        }
        EXPECT_GE(cleared, 6) << "Round " << round + 1 << " cleared in " << cleared << " of 10";
    }
    // The other rounds have no script: all entries empty.
    for (const script& e : demo_scripts[5]) {
        EXPECT_EQ(e.key, 0);
        EXPECT_EQ(e.cycles, 0);
    }
}
