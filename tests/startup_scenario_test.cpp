// The whole program, run headless: start-up, the frame clock, the quit path.
#include <gtest/gtest.h>
#include <filesystem>

#include "support/archive_writer.h"
#include "support/game_archive.h"
#include "support/png_reader.h"
#include "support/run_game.h"

namespace {

const char* const kExitText = "Thanks for playing!\r\nSee you again.\n";

std::vector<test_element> game_elements() {
    return with_elements(read_archive_elements(BRAMBLEJACK_DATA_FILE),
                         minimal_game_elements(kExitText));
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        // The built game under the test's own exit text and title picture.
        write_archive(dir + "/data.mbx", game_elements());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

}  // namespace

TEST_F(Startup, SameRunTwiceGivesIdenticalScreens) {
    for (const char* name : {"a.png", "b.png"}) {
        auto r = run_game({"--headless", "--frames", "100", "--shot", std::string("50:") + name},
                          dir);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string a = read_file(dir + "/a.png");
    ASSERT_GT(a.size(), 8u);
    EXPECT_EQ(a.substr(1, 3), "PNG");
    EXPECT_EQ(a, read_file(dir + "/b.png"));
}

TEST_F(Startup, SplashThenTheTitleMenuAndDebugModeGoesStraightToARoom) {
    auto r = run_game({"--headless", "--frames", "500", "--shot", "100:splash.png", "--shot",
                       "480:title.png", "--shot", "500:last.png", "--log", "run.log"},
                      dir);
    ASSERT_EQ(r.status, 0) << r.err;
    rgb_image splash;
    ASSERT_TRUE(read_png(dir + "/splash.png", &splash));
    EXPECT_EQ(splash.at(80, 50), 0xFF0000u);  // in the picture's own colours
    EXPECT_EQ(splash.at(240, 50), 0x00FF00u);
    EXPECT_EQ(splash.at(80, 150), 0x0000FFu);
    EXPECT_EQ(splash.at(319, 199), 0xFFFFFFu);
    // Then the title menu waits for the player: no room has begun.
    rgb_image title;
    ASSERT_TRUE(read_png(dir + "/title.png", &title));
    EXPECT_NE(title.at(80, 50), 0xFF0000u);
    EXPECT_NE(title.at(240, 50), 0x00FF00u);
    EXPECT_EQ(read_file(dir + "/run.log").find("start_room"), std::string::npos);
    // The frame of the last tick is shown too, as the run ends there.
    EXPECT_TRUE(std::filesystem::exists(dir + "/last.png"));

    // Debug mode skips the splash and the menu: the first room is up at once.
    r = run_game({"-walnut", "--headless", "--frames", "100", "--log", "debug.log"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = read_file(dir + "/debug.log");
    ASSERT_EQ(log.rfind("{\"tick\":", 0), 0u) << log;
    EXPECT_LT(std::stol(log.substr(8)), 40) << log;
    EXPECT_NE(log.find("\"event\":\"start_room\""), std::string::npos) << log;
}

TEST_F(Startup, F10QuitsWithTheExitText) {
    write_raw(dir + "/keys.txt", "5 tap Space\n300 down F10\n");
    auto r = run_game({"--headless", "--input", "keys.txt", "--frames", "100000", "--shot",
                       "299:before.png", "--shot", "300:at.png", "--shot", "301:after.png"},
                      dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Banner first, then the closing screen line by line.
    EXPECT_NE(r.out.find("Bramblejack"), std::string::npos);
    EXPECT_NE(r.out.find("Thanks for playing!\nSee you again.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/before.png"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/at.png"));  // its frame ends with the run
    EXPECT_FALSE(std::filesystem::exists(dir + "/after.png"));  // gone at tick 300
}

TEST_F(Startup, SignalsTakeTheQuitPath) {
    for (const char* sig : {"TERM", "INT"}) {
        auto r = run_game({"--headless"}, dir,
                          std::string("timeout --preserve-status -s ") + sig + " 1");
        EXPECT_EQ(r.status, 0) << sig << ": " << r.err;
        EXPECT_NE(r.out.find("See you again."), std::string::npos) << sig;
    }
}

TEST_F(Startup, DebugModeAnnouncesItself) {
    auto r = run_game({"-walnut", "--headless", "--frames", "3"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Version 1.0d"), std::string::npos);
    EXPECT_NE(r.out.find(">> DEBUG MODE ENABLED <<"), std::string::npos);
    auto plain = run_game({"--headless", "--frames", "3", "-Walnut"}, dir);
    EXPECT_EQ(plain.out.find("DEBUG"), std::string::npos);
}

TEST_F(Startup, MissingExitTextIsReportedAndTheQuitGoesOn) {
    auto elements = game_elements();
    std::erase_if(elements, [](const test_element& e) { return e.name == "T_EXIT.TXT"; });
    write_archive(dir + "/data.mbx", elements);
    auto r = run_game({"--headless", "--frames", "3"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Error -- can't find file."), std::string::npos);
}

TEST_F(Startup, BadStartsStopWithTheirMessages) {
    auto no_archive = run_game({"--headless", "--frames", "3", "--data", "nowhere.mbx"}, dir);
    EXPECT_EQ(no_archive.status, 1);
    EXPECT_EQ(no_archive.err, "Error opening resource file!\n");

    // No screen to open a window on: that is what a missing VGA was. (The
    // system's video libraries keep some memory to the end when they probe,
    // which is theirs to keep.)
    auto no_screen = run_game({"--frames", "3"}, dir,
                              "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                              "ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(no_screen.status, 1);
    EXPECT_NE(no_screen.err.find("VGA card not found.  This application requires VGA.\n"),
              std::string::npos)
        << no_screen.err;

    write_raw(dir + "/bad.txt", "1 tap Space\n2 jump Space\n");
    auto bad_script = run_game({"--headless", "--input", "bad.txt"}, dir);
    EXPECT_EQ(bad_script.status, 2);
    EXPECT_NE(bad_script.err.find("bad.txt:2:"), std::string::npos) << bad_script.err;
    EXPECT_TRUE(bad_script.out.empty());  // nothing started

    auto bad_option = run_game({"--headless", "--nonsense"}, dir);
    EXPECT_EQ(bad_option.status, 2);
    EXPECT_NE(bad_option.err.find("--nonsense"), std::string::npos);
    EXPECT_EQ(std::count(bad_option.err.begin(), bad_option.err.end(), '\n'), 1);

    auto help = run_game({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--frames", "--input", "--shot", "--seed", "--data",
                            "--scale", "--fullscreen", "--renderer", "--version"}) {
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    }
    // The version, and the source revision when the build had one.
    auto version = run_game({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("bramblejack " BRAMBLEJACK_VERSION, 0), 0u) << version.out;
    if (std::filesystem::exists(BRAMBLEJACK_SOURCE_DIR "/.git")) {
        EXPECT_NE(version.out.find(" ("), std::string::npos) << version.out;
    }
}
