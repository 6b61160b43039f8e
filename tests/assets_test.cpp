// The built archive: every element the game asks for is there, every
// picture decodes with an independent decoder, and every loop loads with
// the game's own loader and keeps the sizes the rules need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "engine/pic.h"
#include "modex/modex.h"
#include "kit/archive.h"
#include "game/levels.h"
#include "support/archive_writer.h"
#include "support/fatal.h"
#include "support/run_game.h"

namespace {

const std::vector<std::string> kPictures = {
    "pic_0.pcx", "p_title2.pcx", "frame01.pcx", "1-1.pcx", "1-2.pcx", "1-3.pcx", "1-4.pcx",
    "1-5.pcx",   "1-6.pcx",      "1-7.pcx",     "pic_bs2.pcx", "pic_hs.pcx"};

const std::vector<std::string> kHeroLoops = {"kidshoot.l", "runr.l", "runl.l", "crouchl.l", "crouchr.l",
                                             "hooray.l"};
const std::vector<std::string> kPowerUps = {"pu_stop.l", "pu_multi.l", "pu_snot.l", "pu_shld.l",
                                            "pu_cross.l", "pu_tnt.l", "pu_bomb.l", "pu_diam1.l",
                                            "pu_diam2.l", "pu_5000.l", "pu_warp.l"};
const std::vector<std::string> kScores = {"200.l", "400.l", "600.l", "800.l",
                                          "1200.l", "1600.l", "2500.l", "5000.l"};
const std::vector<std::string> kOtherLoops = {"shot.l", "snot.l", "shld.l", "hit.l", "exp.l",
                                              "blu_exp.l", "ship.l", "alien.l", "pod.l", "fb.l",
                                              "cursor.l", "bs1_bod.l", "bs1_eye.l", "bs1_mth.l",
                                              "bs2_bod.l", "bs2_la.l", "bs2_ra.l", "bs3_bod.l",
                                              "heart.l"};
// The game's ball sets: large, medium, small, tiny; a set without a large
// ball repeats its medium loop.
std::vector<std::vector<std::string>> ball_sets() {
    std::vector<std::vector<std::string>> sets;
    for (const a_ball& b : balls) sets.push_back({b.bb_name, b.mb_name, b.sb_name, b.tb_name});
    return sets;
}
const std::vector<std::vector<std::string>> kBallSets = ball_sets();

std::vector<std::string> all_loops() {
    std::vector<std::string> names = kHeroLoops;
    for (const auto* group : {&kPowerUps, &kScores, &kOtherLoops}) {
        names.insert(names.end(), group->begin(), group->end());
    }
    for (int d = 0; d < 10; ++d) names.push_back(std::to_string(d) + ".l");
    for (const auto& set : kBallSets) {
        for (const auto& n : set) {
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
        }
    }
    return names;
}

class Assets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(STARTRESOURCE(BRAMBLEJACK_DATA_FILE), 0) << BRAMBLEJACK_DATA_FILE;
        download_pos = 48000;
    }
    void TearDown() override { close_resource(); }

    // Loads a loop with the game's loader.
    const loop* load(const std::string& name) {
        std::string copy = name;
        table.add(copy.data(), 0);
        return table.find(name.c_str());
    }
    static std::string element(const std::string& name) {
        long length = 0;
        uint8_t* block = load_element(name.c_str(), &length);
        std::string data = block != nullptr ? std::string(reinterpret_cast<char*>(block), static_cast<size_t>(length)) : "";
        release_block(block);
        return data;
    }
    static int max_height(const loop* l) {
        int h = 0;
        for (int c = 0; c < l->max_cel; ++c) h = std::max<int>(h, l->cels[c]->high);
        return h;
    }
    static int opaque_rows_from_top(const MaskedImage* cel) {
        for (int y = 0; y < cel->high; ++y) {
            for (int x = 0; x < cel->wide; ++x) {
                if (cel->sprite_data[y * cel->wide + x] != 0) return y;
            }
        }
        return cel->high;
    }
    static bool bottom_row_opaque(const MaskedImage* cel) {
        for (int x = 0; x < cel->wide; ++x) {
            if (cel->sprite_data[(cel->high - 1) * cel->wide + x] != 0) return true;
        }
        return false;
    }

    catch_fatal_stops fatal;
    preloads table;
};

}  // namespace

TEST_F(Assets, EveryNamedElementIsThere) {
    std::vector<std::string> missing;
    for (const auto& n : kPictures) {
        if (OPENELEMENT(n.c_str()) < 1) missing.push_back(n);
    }
    for (const auto& n : all_loops()) {
        if (OPENELEMENT(n.c_str()) < 1) missing.push_back(n);
    }
    for (const char* n : {"t_exit.txt"}) {
        if (OPENELEMENT(n) < 1) missing.push_back(n);
    }
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
}

TEST_F(Assets, EveryLoopLoadsAndUsesTheSharedColoursOnly) {
    for (const auto& n : all_loops()) {
        SCOPED_TRACE(n);
        const loop* l = nullptr;
        ASSERT_NO_THROW(l = load(n));
        ASSERT_NE(l, nullptr);
        for (int c = 0; c < l->max_cel; ++c) {
            const MaskedImage* cel = l->cels[c];
            bool any = false;
            for (int i = 0; i < cel->wide * cel->high; ++i) {
                // Sprites are drawn with whichever picture's colours are up.
                EXPECT_LT(cel->sprite_data[i], 160) << "cel " << c;
                any = any || cel->sprite_data[i] != 0;
            }
            EXPECT_TRUE(any) << "cel " << c << " is empty";
        }
    }
}

TEST_F(Assets, HeroKeepsHisFeetOnTheFloor) {
    const loop* stand = load("kidshoot.l");
    const int height = stand->cels[0]->high;
    EXPECT_GE(height, 20);
    EXPECT_LE(height, 30);
    EXPECT_GE(stand->cels[0]->wide, 12);
    EXPECT_LE(stand->cels[0]->wide, 24);
    for (const auto& n : kHeroLoops) {
        SCOPED_TRACE(n);
        const loop* l = load(n);
        for (int c = 0; c < l->max_cel; ++c) {
            EXPECT_EQ(l->cels[c]->high, height) << "cel " << c;
            EXPECT_TRUE(bottom_row_opaque(l->cels[c])) << "cel " << c << ": feet off the floor";
        }
    }
    EXPECT_GT(load("runr.l")->max_cel, 1);
    EXPECT_GT(load("runl.l")->max_cel, 1);
    EXPECT_GE(load("hooray.l")->max_cel, 2);
    // A crouch is lower: more clear rows at the top than the standing pose.
    EXPECT_GT(opaque_rows_from_top(load("crouchr.l")->cels[0]),
              opaque_rows_from_top(stand->cels[0]));
}

TEST_F(Assets, SmallSpritesHaveTheirSizes) {
    for (const auto& n : kPowerUps) {
        const loop* l = load(n);
        EXPECT_EQ(l->cels[0]->wide, 16) << n;
        EXPECT_EQ(l->cels[0]->high, 8) << n;
    }
    EXPECT_GT(load("pu_bomb.l")->max_cel, 1);  // the bomb's fuse burns
    for (int d = 0; d < 10; ++d) {
        const loop* l = load(std::to_string(d) + ".l");
        EXPECT_EQ(l->cels[0]->wide, 8) << d;
        EXPECT_LE(l->cels[0]->high, 10) << d;
    }
    for (const auto& n : kScores) EXPECT_LE(max_height(load(n)), 12) << n;
    const loop* cursor = load("cursor.l");
    EXPECT_LE(cursor->cels[0]->wide * cursor->cels[0]->high, 1000);
    // Low enough to jump over: the hero's feet rise 18 pixels.
    EXPECT_LT(max_height(load("exp.l")), 18);
    // The first boss ends only when its body is at most 45 half-pixels high.
    EXPECT_LE(2 * max_height(load("bs1_bod.l")), 45);
}

TEST_F(Assets, BallsComeInFourClearSizes) {
    for (const auto& set : kBallSets) {
        SCOPED_TRACE(set[1]);
        int last = 1000;
        for (size_t size = 0; size < 4; ++size) {
            const loop* l = load(set[size]);
            const int w = l->cels[0]->wide;
            EXPECT_EQ(w, l->cels[0]->high) << set[size] << " is not round";
            if (size > 0 && set[size] != set[size - 1]) {
                EXPECT_LT(w, last) << set[size];
            }
            last = w;
        }
        EXPECT_GE(load(set[1])->cels[0]->wide, 20);
        EXPECT_LE(load(set[3])->cels[0]->wide, 10);
    }
    for (const auto& set : kBallSets) {
        if (set[0] != set[1]) EXPECT_GE(load(set[0])->cels[0]->wide, 28) << set[0];
    }
}

// Each room copies the common loops into page 3 (from 48000 to the end of
// the plane), then its ball set or its boss's parts; past the end the game
// stops with "Out of sprite memory!".
TEST_F(Assets, SpriteCopiesFitTheirVideoMemory) {
    constexpr int kPage3Addresses = 65536 - 48000;
    // The four alignments of a w x h cel take h * (w + 3) addresses; a loop
    // named twice (a ball set without a large ball) is copied once.
    auto addresses = [this](const std::vector<std::string>& names) {
        std::vector<std::string> copied;
        int total = 0;
        for (const auto& n : names) {
            if (std::find(copied.begin(), copied.end(), n) != copied.end()) continue;
            copied.push_back(n);
            const loop* l = load(n);
            for (int c = 0; c < l->max_cel; ++c) total += l->cels[c]->high * (l->cels[c]->wide + 3);
        }
        return total;
    };
    std::vector<std::string> common = {"ship.l",  "alien.l", "pod.l",  "kidshoot.l", "crouchl.l",
                                       "crouchr.l", "runr.l", "runl.l", "exp.l",      "shld.l",
                                       "shot.l",  "snot.l",  "hit.l",  "fb.l"};
    for (int d = 0; d < 10; ++d) common.push_back(std::to_string(d) + ".l");
    common.insert(common.end(), kScores.begin(), kScores.end());
    for (const char* n : {"pu_stop.l", "pu_5000.l", "pu_tnt.l", "pu_cross.l", "pu_bomb.l", "pu_snot.l",
                          "pu_multi.l", "pu_shld.l", "pu_diam1.l", "pu_diam2.l", "pu_warp.l"}) {
        common.push_back(n);
    }
    ASSERT_EQ(common.size(), 14u + 10u + kScores.size() + kPowerUps.size());
    const int shared = addresses(common);

    std::vector<std::vector<std::string>> room_sets = kBallSets;
    room_sets.push_back({"bs1_bod.l", "bs1_eye.l", "bs1_mth.l"});
    room_sets.push_back({"bs2_bod.l", "bs2_ra.l", "bs2_la.l"});
    // The third boss makes the tiny balls it throws fast as well.
    room_sets.push_back({"bs3_bod.l", "heart.l", "tb_clear.l"});
    for (const auto& set : room_sets) {
        const int own = addresses(set);
        EXPECT_LE(shared + own, kPage3Addresses)
            << set[0] << "'s room: common " << shared << " + its own " << own;
    }
}

TEST_F(Assets, PicturesDecodeAsVgaScreens) {
    const std::string dir = make_temp_dir();
    for (const auto& n : kPictures) {
        SCOPED_TRACE(n);
        const std::string data = element(n);
        ASSERT_GT(data.size(), 128u + 769u);
        const std::string file = dir + "/" + n;
        write_raw(file, data);
        // An independent decoder: 320x200, 8-bit, a 256-colour palette.
        const std::string cmd = "identify -format '%w %h %r %z' '" + file + "' 2>&1";
        std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        const size_t got = std::fread(buf, 1, sizeof buf - 1, p.get());
        // Class and colour space, e.g. "PseudoClass sRGB ", then the depth.
        const std::string out(buf, got);
        EXPECT_EQ(out.rfind("320 200 PseudoClass", 0), 0u) << out;
        EXPECT_EQ(out.substr(out.size() - 2), " 8") << out;
        // The shared colours are the same in every picture.
        const std::string table_bytes = data.substr(data.size() - 768);
        static std::string first;
        if (first.empty()) first = table_bytes.substr(0, 160 * 3);
        EXPECT_EQ(table_bytes.substr(0, 160 * 3), first);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(Assets, PanelHasBlackWindowsBehindTheScores) {
    const std::string frame = element("frame01.pcx");
    ASSERT_GT(frame.size(), 896u);
    SET320X200MODE();
    showpic(0, reinterpret_cast<const uint8_t*>(frame.data()), static_cast<uint16_t>(frame.size()));
    // Digits are drawn opaquely, right-aligned with the last at columns
    // 164..171: the score on rows 165 on, the high score on rows 180 on.
    for (int top : {165, 180}) {
        for (int y = top; y < top + 10; ++y) {
            for (int x = 124; x < 172; ++x) {
                ASSERT_EQ(READPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(y), 0), 0)
                    << x << "," << y;
            }
        }
    }
    // The panel itself is drawn: it is not all black.
    int lit = 0;
    for (int y = 155; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) lit += READPIXELX(static_cast<int16_t>(x), static_cast<int16_t>(y), 0) != 0;
    }
    EXPECT_GT(lit, 320 * 45 / 2);
}

TEST_F(Assets, ClosingScreenFitsTheTextScreen) {
    const std::string text = element("t_exit.txt");
    ASSERT_FALSE(text.empty());
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        EXPECT_LE(end - start, 79u) << "line " << lines + 1;
        start = end + 1;
        ++lines;
    }
    EXPECT_LE(lines, 24);
}

TEST(AssetBuild, SameBytesEveryBuild) {
    const std::string dir = make_temp_dir();
    for (const char* out : {"/a.mbx", "/b.mbx"}) {
        const std::string cmd = std::string("'") + BRAMBLEJACK_MKDATA + "' --assets '" +
                                BRAMBLEJACK_SOURCE_DIR + "/assets' --out '" + dir + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    const std::string a = read_file(dir + "/a.mbx");
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, read_file(dir + "/b.mbx"));
    EXPECT_EQ(a, read_file(BRAMBLEJACK_DATA_FILE));
    std::filesystem::remove_all(dir);
}
