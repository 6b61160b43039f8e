// Whole games played headless by input scripts, seen through the event log,
// the screenshots and the sound the mixer wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/command.h"
#include "support/png_reader.h"
#include "support/run_game.h"

namespace {

class RoundsScenario : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // God mode from the first room on, and a shot every 20 ticks.
    void write_god_script(long until) {
        std::string s = "40 tap 5\n";
        for (long t = 60; t < until; t += 20) s += std::to_string(t) + " tap Space\n";
        write_raw(dir + "/god.txt", s);
    }
    std::vector<std::string> log_lines() const {
        std::istringstream in(read_file(dir + "/run.log"));
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Index of the first line at or after `from` holding every part, or -1.
    static long find(const std::vector<std::string>& lines, size_t from,
                     std::initializer_list<const char*> parts) {
        for (size_t i = from; i < lines.size(); ++i) {
            bool all = true;
            for (const char* p : parts) all = all && lines[i].find(p) != std::string::npos;
            if (all) return static_cast<long>(i);
        }
        return -1;
    }

    std::string dir;
};

}  // namespace

TEST_F(RoundsScenario, GodModeAndFirePlayRoundOneToTheEnd) {
    write_god_script(5000);
    auto r = run_game({"-walnut", "--headless", "--frames", "5000", "--input", "god.txt", "--log",
                       "run.log", "--shot", "300:mid.png"},
                      dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = log_lines();
    const long start = find(lines, 0, {"\"start_room\"", "\"round\":0,", "\"is_new\":1"});
    ASSERT_EQ(start, 0) << read_file(dir + "/run.log");
    const long split = find(lines, 0, {"\"split_ball\"", "\"size\":2"});
    const long points = find(lines, 0, {"\"score_at\""});
    const long end = find(lines, 0, {"\"end_room\"", "\"round\":0,"});
    const long next = find(lines, 0, {"\"start_room\"", "\"round\":1,", "\"is_new\":1"});
    ASSERT_GT(split, start);
    ASSERT_GT(points, start);
    ASSERT_GT(end, split);
    EXPECT_EQ(next, end + 1);
    EXPECT_EQ(find(lines, 0, {"\"kill_ego\""}), -1);  // god mode

    // Mid-room: the room's picture, not a blank page, and the score digits
    // in their black window.
    rgb_image shot;
    ASSERT_TRUE(read_png(dir + "/mid.png", &shot));
    int lit = 0;
    for (int y = 165; y < 175; ++y) {
        for (int x = 164; x < 172; ++x) lit += shot.at(x, y) != 0 ? 1 : 0;
    }
    EXPECT_GT(lit, 10) << "no digit on the score line";
    EXPECT_NE(shot.at(5, 5), 0u);
    EXPECT_NE(shot.at(300, 100), 0u);
}

TEST_F(RoundsScenario, ThreeDeathsEndTheGame) {
    // Nobody at the keys: the ball finds the hero three times.
    auto r = run_game({"-walnut", "--headless", "--frames", "3000", "--log", "run.log"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = log_lines();
    const long first = find(lines, 0, {"\"kill_ego\"", "\"men\":1,", "\"game_over\":0"});
    const long second = find(lines, first + 1, {"\"kill_ego\"", "\"men\":0,", "\"game_over\":0"});
    const long last = find(lines, second + 1, {"\"kill_ego\"", "\"game_over\":1"});
    ASSERT_GE(first, 0) << read_file(dir + "/run.log");
    ASSERT_GT(second, first);
    ASSERT_GT(last, second);
    EXPECT_EQ(find(lines, last + 1, {"\"game_end\"", "\"finished\":0"}), last + 1);
    // Debug mode starts the next game at once.
    EXPECT_EQ(find(lines, last + 2, {"\"start_room\"", "\"men\":2,", "\"score\":0"}), last + 2);
}

TEST_F(RoundsScenario, TheSongAndTheEffectsAreHeardEverySecondWithoutClipping) {
    if (run_command("sox --version 2>&1").find("SoX") == std::string::npos) {
        GTEST_SKIP() << "sox measures the sound";
    }
    write_god_script(1400);
    auto r = run_game({"-walnut", "--headless", "--frames", "1400", "--input", "god.txt", "--wav",
                       "run.wav", "--log", "run.log"},
                      dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The room has played its sounds: shots, splits and bounces.
    ASSERT_NE(read_file(dir + "/run.log").find("split_ball"), std::string::npos);
    for (int second = 1; second < 19; ++second) {
        const std::string report = run_command("sox " + dir + "/run.wav -n trim " +
                                               std::to_string(second) + " 1 stat 2>&1");
        EXPECT_GT(sox_field(report, "RMS     amplitude"), 0.05) << "second " << second;
        EXPECT_LT(sox_field(report, "RMS     amplitude"), 0.35) << "second " << second;
        EXPECT_LT(sox_field(report, "Maximum amplitude"), 0.999) << "second " << second;
    }
}
