// The screens around the game, played headless by input scripts: the title
// menu, the instruction pages, the attract demo, and the top ten after a
// game, with the name typed in and the file it keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/png_reader.h"
#include "support/run_game.h"
#include "support/script_keys.h"

namespace {

class FrontScenario : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        // The game's archive and scripts, found beside the data file.
        data = std::string(BRAMBLEJACK_DATA_FILE);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    game_run play(const std::string& keys, long frames, std::vector<std::string> extra = {}) {
        write_raw(dir + "/keys.txt", keys);
        std::vector<std::string> args = {"--headless", "--data", data, "--input", "keys.txt",
                                         "--frames", std::to_string(frames), "--log", "run.log"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_game(args, dir);
    }
    std::vector<std::string> log_lines() const {
        std::istringstream in(read_file(dir + "/run.log"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static long tick_of(const std::string& line) { return std::stol(line.substr(line.find(':') + 1)); }
    long first_tick(const std::string& event) const {
        for (const auto& l : log_lines()) {
            if (l.find("\"event\":\"" + event + "\"") != std::string::npos) return tick_of(l);
        }
        return -1;
    }
    std::string dir;
    std::string data;
};

const char* const kMenuStart = "300";  // the title menu is up by then

}  // namespace

TEST_F(FrontScenario, TheMenuWrapsBothWays) {
    // Up from the first entry: the last, Quit.
    auto r = play(std::string(kMenuStart) + " tap Up\n320 tap Enter\n", 2000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Thanks for playing"), std::string::npos) << r.out;
    EXPECT_EQ(first_tick("start_room"), -1);
    // And Down from the last: the first, a game.
    r = play(std::string(kMenuStart) + " tap Up\n320 tap Down\n340 tap Enter\n", 800);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(first_tick("start_room"), 340);
    // Six steps down come round to the game too.
    std::string six;
    for (int i = 0; i < 6; ++i) six += std::to_string(300 + 10 * i) + " tap Down\n";
    r = play(six + "400 tap Enter\n", 900);
    EXPECT_GT(first_tick("start_room"), 400);
}

TEST_F(FrontScenario, EscOnTheMenuQuits) {
    auto r = play(std::string(kMenuStart) + " tap Esc\n", 5000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Thanks for playing"), std::string::npos);
    EXPECT_EQ(first_tick("start_room"), -1);
}

TEST_F(FrontScenario, InstructionPagesGoTwoOneThenTitle) {
    auto r = play("300 tap Down\n310 tap Down\n320 tap Enter\n400 tap Enter\n500 tap Enter\n", 600,
                  {"--shot", "290:title.png", "--shot", "380:page2.png", "--shot", "480:page1.png",
                   "--shot", "590:back.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    rgb_image title, page2, page1, back;
    ASSERT_TRUE(read_png(dir + "/title.png", &title));
    ASSERT_TRUE(read_png(dir + "/page2.png", &page2));
    ASSERT_TRUE(read_png(dir + "/page1.png", &page1));
    ASSERT_TRUE(read_png(dir + "/back.png", &back));
    // Both pages stand on the same bands; their headings differ.
    EXPECT_EQ(page2.at(5, 100), page1.at(5, 100));
    EXPECT_NE(page2.at(5, 100), title.at(5, 100));
    int heading_differs = 0;
    for (int y = 10; y < 18; ++y) {
        for (int x = 110; x < 200; ++x) heading_differs += page2.at(x, y) != page1.at(x, y) ? 1 : 0;
    }
    EXPECT_GT(heading_differs, 20);
    // Back on the title: the picture again (its cycling colours aside).
    int same = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) same += back.at(x, y) == title.at(x, y) ? 1 : 0;
    }
    EXPECT_GT(same, 320 * 200 * 8 / 10);
}

TEST_F(FrontScenario, IdleTitleStartsTheDemoAndAKeyEndsIt) {
    // No keys until well into the demo.
    auto r = play("1700 tap Space\n", 2000);
    ASSERT_EQ(r.status, 0) << r.err;
    const long demo = first_tick("start_room");
    ASSERT_GT(demo, 1200) << "the demo waits 1200 idle frames";
    ASSERT_LT(demo, 1700);
    const auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    // Rounds 1 to 4 only.
    const std::string& start = lines.front();
    const long round = std::stol(start.substr(start.find("\"round\":") + 8));
    EXPECT_LE(round, 3);
    const long end = first_tick("game_end");
    EXPECT_GE(end, 1700);
    EXPECT_LE(end, 1702);
    EXPECT_EQ(first_tick("high_score"), -1);  // a demo never asks for a name
    // The log says it was the demo, not the player's game.
    std::string game_end;
    for (const auto& l : lines) {
        if (l.find("\"game_end\"") != std::string::npos) game_end = l;
    }
    EXPECT_NE(game_end.find("\"practice\":0,\"demo\":1}"), std::string::npos) << game_end;
}

TEST_F(FrontScenario, AScoreInTheTopTenAsksForTheNameAndKeepsIt) {
    // Pass 1 finds the first frame of the game; pass 2 plays Round 1 from
    // it (the demo script as keys) and loses the rest; pass 3 types a name.
    play(std::string(kMenuStart) + " tap Enter\n", 700);
    const long first_frame = first_tick("start_room");
    ASSERT_GT(first_frame, 300);
    const std::string game =
        std::string(kMenuStart) + " tap Enter\n" + round_script_keys(1, first_frame);
    // A longer "high.scr": what lies after the table stays.
    std::string table;
    for (int i = 0; i < 10; ++i) table += std::string("........\0\0\0\0\0\0", 14);
    write_raw(dir + "/high.scr", table + "KEEP");
    play(game, 6000);
    const long end = first_tick("game_end");
    ASSERT_GT(end, first_frame) << read_file(dir + "/run.log");
    std::string name;
    long at = end + 60;
    for (const char* k : {"B", "R", "A", "M", "B", "L", "E", "S", "X"}) {  // nine: eight are kept
        name += std::to_string(at) + " tap " + k + "\n";
        at += 5;
    }
    const long typed = end + 60 + 50;
    auto r = play(game + name + std::to_string(typed) + " tap Enter\n", typed + 200,
                  {"--shot", std::to_string(typed + 100) + ":table.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = log_lines();
    std::string entry;
    for (const auto& l : lines) {
        if (l.find("\"high_score\"") != std::string::npos) entry = l;
    }
    ASSERT_FALSE(entry.empty()) << read_file(dir + "/run.log");
    EXPECT_NE(entry.find("\"place\":1,"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\"name\":\"brambles\""), std::string::npos) << entry;
    const std::string bytes = read_file(dir + "/high.scr");
    ASSERT_EQ(bytes.size(), 144u);
    EXPECT_EQ(bytes.substr(0, 9), std::string("brambles\0", 9));
    const long score = std::stol(entry.substr(entry.find("\"score\":") + 8));
    ASSERT_GT(score, 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[9]), score & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]), score >> 8 & 0xFF);
    EXPECT_EQ(bytes[13], '\0');  // not finished
    EXPECT_EQ(bytes.substr(14, 14), std::string("........\0\0\0\0\0\0", 14));
    EXPECT_EQ(bytes.substr(140), "KEEP");
    rgb_image shot;
    EXPECT_TRUE(read_png(dir + "/table.png", &shot));
}

TEST_F(FrontScenario, NoNameIsAskedForAScoreOfNothingOrAPracticeGame) {
    // A real game lost without a point, and a practice game (which never
    // scores) left with Escape, let go in time for the screens.
    struct game {
        std::string keys;
        const char* kind;  // how the log's game_end tells them apart
    };
    for (const game& g :
         {game{std::string(kMenuStart) + " tap Enter\n", "\"practice\":0,\"demo\":0}"},
          game{std::string(kMenuStart) + " tap Down\n320 tap Enter\n1200 down Esc\n1201 up Esc\n",
               "\"practice\":1,\"demo\":0}"}}) {
        const std::string& keys = g.keys;
        play(keys, 3200);
        EXPECT_GT(first_tick("game_end"), 0) << keys;
        EXPECT_NE(read_file(dir + "/run.log").find(g.kind), std::string::npos) << keys;
        EXPECT_EQ(first_tick("high_score"), -1) << keys;
        EXPECT_EQ(read_file(dir + "/high.scr").substr(0, 8), "........") << keys;
    }
}

TEST_F(FrontScenario, EscapeHeldAtTheEndSkipsTheScreens) {
    play(std::string(kMenuStart) + " tap Enter\n", 700);
    const long first_frame = first_tick("start_room");
    ASSERT_GT(first_frame, 0);
    const long quit = first_frame + 30;
    play(std::string(kMenuStart) + " tap Enter\n", 300, {"--shot", "290:title.png"});
    rgb_image title;
    ASSERT_TRUE(read_png(dir + "/title.png", &title));
    std::vector<rgb_image> shots;
    // Held: straight back to the title. Let go a frame later: the table.
    for (bool held : {true, false}) {
        std::string keys = std::string(kMenuStart) + " tap Enter\n" + std::to_string(quit) + " down Esc\n";
        if (!held) keys += std::to_string(quit + 1) + " up Esc\n";
        auto r = play(keys, quit + 200, {"--shot", std::to_string(quit + 150) + ":after.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NEAR(first_tick("game_end"), quit, 1);
        rgb_image after;
        ASSERT_TRUE(read_png(dir + "/after.png", &after));
        shots.push_back(after);
    }
    // Held: the title menu, as before the game; let go: the table.
    EXPECT_EQ(shots[0].at(160, 20), title.at(160, 20));
    EXPECT_NE(shots[1].at(160, 20), title.at(160, 20));
}
