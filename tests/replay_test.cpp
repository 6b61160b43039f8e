// --record: a run's key events and start time written as an input script,
// which --headless --input plays again tick for tick.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/input_script.h"
#include "platform/options.h"
#include "support/archive_writer.h"
#include "support/game_archive.h"
#include "support/run_game.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines) {
        if (l == line) return true;
    }
    return false;
}

}  // namespace

TEST(RecordedKeys, EveryKeyIsWrittenSoThatItComesBackTheSame) {
    std::vector<platform::key_id> keys = {{0x45, false, true}};  // Pause
    for (uint8_t code = 1; code < 128; ++code) {
        keys.push_back({code, false, false});
        keys.push_back({code, true, false});
    }
    for (const auto& k : keys) {
        const std::string name = platform::key_name(k);
        platform::key_id back;
        ASSERT_TRUE(platform::key_from_name(name, &back)) << name;
        for (bool down : {true, false}) {
            EXPECT_EQ(platform::scan_bytes(back, down), platform::scan_bytes(k, down)) << name;
        }
    }
    // Names where a script has them; keypad 4 and Home are not the arrows.
    const std::pair<platform::key_id, const char*> named[] = {
        {{0x4B, true, false}, "Left"}, {{0x4B, false, false}, "75"}, {{0x47, true, false}, "E0+71"},
        {{0x1D, true, false}, "E0+29"}, {{0x1D, false, false}, "Ctrl"}, {{0x1E, false, false}, "A"},
        {{0x0B, false, false}, "0"},   {{0x44, false, false}, "F10"}, {{0x45, false, true}, "Pause"},
    };
    for (const auto& [key, name] : named) EXPECT_EQ(platform::key_name(key), name);
    for (const char* bad : {"E0+", "E0+0", "E0+128", "E0+x", "E1+71"}) {
        platform::key_id k;
        EXPECT_FALSE(platform::key_from_name(bad, &k)) << bad;
    }
}

TEST(RecordedKeys, TheOptionTakesAFile) {
    const char* args[] = {"bramblejack", "--record", "game.txt", "--headless"};
    auto cl = platform::parse_command_line(4, args);
    ASSERT_EQ(cl.result, platform::parse_result::run);
    EXPECT_EQ(cl.cfg.record_file, "game.txt");
    const char* bad[] = {"bramblejack", "--record"};
    EXPECT_EQ(platform::parse_command_line(2, bad).result, platform::parse_result::error);
    EXPECT_NE(std::string(platform::usage_text()).find("--record FILE"), std::string::npos);
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    game_run play(const std::vector<std::string>& extra, const std::string& env = "") {
        std::vector<std::string> args = {"--headless", "--data", BRAMBLEJACK_DATA_FILE};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_game(args, dir, env);
    }
    std::string file(const std::string& name) const { return read_file(dir + "/" + name); }

    std::string dir;
};

TEST_F(Replay, ARecordedRunPlaysAgainTheSame) {
    // A game: run and fire, Pause held across a release and ended by Q,
    // keypad 7 and Home (the same make code, one extended).
    write_raw(dir + "/keys.txt",
              "300 tap Enter\n500 down Left\n530 up Left\n540 tap Space\n"
              "600 down Pause\n620 up Left\n650 tap Q\n"
              "700 down 71\n702 up 71\n710 down E0+71\n712 up E0+71\n"
              "760 down Right\n800 up Right\n810 tap Space\n");
    const std::vector<std::string> ticks = {"580", "640", "900", "1400"};  // 640: in the pause
    auto shots = [&](const std::string& prefix) {
        std::vector<std::string> a;
        for (const auto& t : ticks) {
            a.push_back("--shot");
            a.push_back(t + ":" + prefix + t + ".png");
        }
        return a;
    };
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto r = play(with({"--seed", "123456", "--input", "keys.txt", "--frames", "1500", "--log",
                        "first.log", "--record", "game.txt"},
                       shots("first-")));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto record = lines_of(file("game.txt"));
    ASSERT_FALSE(record.empty());
    // Its head: what made it, then its start.
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(record[0], "# bramblejack " BRAMBLEJACK_VERSION);
    const std::string data = read_file(BRAMBLEJACK_DATA_FILE);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    EXPECT_EQ(record[1], std::string("# data crc32 ") + crc);
    EXPECT_EQ(record[2], "seed 123456");
    for (const char* l : {"300 down Enter", "302 up Enter", "600 down Pause", "620 up Left",
                          "650 down Q", "700 down 71", "710 down E0+71", "812 up Space"}) {
        EXPECT_TRUE(has_line(record, l)) << l << "\n" << file("game.txt");
    }
    EXPECT_EQ(record.back(), "# end 1500");
    ASSERT_NE(file("first.log").find("\"start_room\""), std::string::npos) << file("first.log");
    ASSERT_NE(file("first.log").find("\"split_ball\""), std::string::npos) << file("first.log");

    // Played from the record alone (its seed, its keys), and recorded again.
    r = play(with({"--input", "game.txt", "--frames", "1500", "--log", "again.log", "--record",
                   "again.txt"},
                  shots("again-")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("again.log"), file("first.log"));
    for (const auto& t : ticks) {
        const std::string first = file("first-" + t + ".png");
        ASSERT_FALSE(first.empty()) << t;
        EXPECT_TRUE(first == file("again-" + t + ".png")) << "the screen at tick " << t;
    }
    // Each event went in at the tick it was delivered, in the order it was.
    EXPECT_EQ(file("again.txt"), file("game.txt"));

    EXPECT_EQ(r.err, "");

    // The start time is part of the game: without it another one is played.
    std::string unseeded = file("game.txt");
    unseeded.erase(unseeded.find("seed 123456\n"), 12);
    write_raw(dir + "/unseeded.txt", unseeded);
    r = play({"--input", "unseeded.txt", "--frames", "1500", "--log", "unseeded.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("unseeded.log"), file("first.log"));

    // Made with other data or another version: said, and played all the same.
    std::string other = file("game.txt");
    other.replace(other.find("# data crc32 ") + 13, 8, "0badf00d");
    other.replace(other.find("# bramblejack ") + 14, std::string(BRAMBLEJACK_VERSION).size(), "0.9");
    write_raw(dir + "/other.txt", other);
    r = play({"--input", "other.txt", "--frames", "1500", "--log", "other.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("other.txt was recorded with other data (crc32 0badf00d, this is crc32 "
                         + std::string(crc) + ")"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("other.txt was recorded with version 0.9"), std::string::npos) << r.err;
    EXPECT_EQ(file("other.log"), file("first.log"));
}

TEST_F(Replay, AGamePlayedWithoutTheSoundCardPlaysAgainWithoutIt) {
    // The card's effects hold the game while they play, so the same keys
    // make another game without it: the record says so, and its replay
    // takes the speaker by itself.
    write_raw(dir + "/keys.txt", "seed 4320000\n300 tap Enter\n500 down Left\n530 up Left\n540 tap Space\n");
    auto r = play({"--pc-speaker", "--input", "keys.txt", "--frames", "3100", "--log", "speaker.log",
                   "--record", "game.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(lines_of(file("game.txt")), "# sound pc-speaker")) << file("game.txt");
    r = play({"--input", "keys.txt", "--frames", "3100", "--log", "card.log", "--record", "card.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(file("card.log"), file("speaker.log")) << "the card makes no difference here";
    EXPECT_FALSE(has_line(lines_of(file("card.txt")), "# sound pc-speaker"));
    r = play({"--input", "game.txt", "--frames", "3100", "--log", "again.log", "--record", "again.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("again.log"), file("speaker.log"));
    EXPECT_EQ(file("again.txt"), file("game.txt"));
}

TEST_F(Replay, AControllerThereAtTheStartIsThereForTheGamesFirstRead) {
    // A controller plugged in before the game started, its stick resting
    // off the middle: the record begins with the game's first read, and a
    // replay must give that read the same controller.
    write_raw(dir + "/keys.txt", "0 pad 80 60 0 0\n");
    auto r = play({"--input", "keys.txt", "--frames", "100", "--record", "game.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(lines_of(file("game.txt")), "0 pad 80 60 0 0")) << file("game.txt");
    r = play({"--input", "game.txt", "--frames", "100", "--record", "again.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("again.txt"), file("game.txt"));
}

TEST_F(Replay, TheRecordIsWholeWhateverEndsTheRun) {
    // An archive without the room frame: the game stops when it starts.
    auto elements = with_elements(read_archive_elements(BRAMBLEJACK_DATA_FILE),
                                  minimal_game_elements("Bye.\r\n"));
    std::erase_if(elements, [](const test_element& e) { return e.name == "FRAME01.PCX"; });
    write_archive(dir + "/no_frame.mbx", elements);

    struct exit_path {
        const char* what;
        std::string keys;
        std::vector<std::string> args;
        std::string env;
        int status;
        std::vector<std::string> expected;  // lines the record must hold
    };
    const exit_path paths[] = {
        {"F10", "40 tap Space\n200 down F10\n", {}, "", 0, {"40 down Space", "42 up Space",
                                                          "200 down F10", "# end 200"}},
        {"--frames", "40 tap Space\n", {"--frames", "90"}, "", 0, {"42 up Space", "# end 90"}},
        {"a fatal stop", "300 tap Enter\n", {"--data", "no_frame.mbx"}, "", 1,
         {"300 down Enter"}},
        {"SIGTERM", "40 tap Space\n", {}, "timeout --preserve-status -s TERM 2", 0,
         {"40 down Space", "42 up Space"}},
    };
    for (const auto& p : paths) {
        write_raw(dir + "/keys.txt", p.keys);
        std::vector<std::string> args = {"--input", "keys.txt", "--record", "game.txt"};
        args.insert(args.end(), p.args.begin(), p.args.end());
        auto r = play(args, p.env);
        EXPECT_EQ(r.status, p.status) << p.what << ": " << r.err;
        const auto record = lines_of(file("game.txt"));
        ASSERT_GE(record.size(), 4u) << p.what;
        EXPECT_EQ(record[2], "seed 4320000") << p.what;  // headless: noon
        for (const auto& l : p.expected) {
            EXPECT_TRUE(has_line(record, l)) << p.what << ": no '" << l << "' in\n" << file("game.txt");
        }
        EXPECT_EQ(record.back().rfind("# end ", 0), 0u) << p.what << ": " << record.back();
    }
}
