// The files the game keeps: the top-ten table in "high.scr" and the demo
// scripts, recorded from the keys, played back into the key table, saved,
// loaded and written as text.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/key.h"
#include "persist/score.h"
#include "persist/script.h"
#include "persist/script_text.h"
#include "platform/file_replace.h"
#include "platform/platform.h"
#include "support/archive_writer.h"
#include "support/run_game.h"

namespace {

// Each test works in its own directory: the files live in the current one.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        for (auto& k : gr_keys) k = 0;
        for (auto& round : demo_scripts) {
            for (auto& e : round) e = {0, 0};
        }
        stop_script();
        // Headless: the recorder's signal tones take no time.
        platform::config cfg;
        cfg.headless = true;
        platform::start(cfg, nullptr);
    }
    void TearDown() override {
        stop_script();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    std::filesystem::path old;
};

using Scores = InTempDir;
using Scripts = InTempDir;

// A table whose scores fall from 10000 by 1000 to 1000.
void falling_table() {
    init_scores_file();
    for (int i = 0; i < 10; ++i) save_new_score(static_cast<uint8_t>(i + 1), 10000u - 1000u * i, "P", 0);
}

// "NAME=SCORE" of an entry (each field read on its own: they share a buffer).
std::string entry(int i) {
    const std::string name = return_element(static_cast<uint8_t>(i), 2);
    return name + "=" + return_element(static_cast<uint8_t>(i), 1);
}

}  // namespace

TEST_F(Scores, AMissingFileIsCreatedWithTheDefaults) {
    init_scores_array();
    const std::string bytes = read_file("high.scr");
    ASSERT_EQ(bytes.size(), 140u);
    EXPECT_EQ(bytes.substr(0, 14), std::string("........\0\0\0\0\0\0", 14));
    EXPECT_EQ(std::string(return_element(0, 1)), "0");
    EXPECT_EQ(std::string(return_element(0, 2)), "........");
    EXPECT_EQ(return_element(0, 3), nullptr);
    EXPECT_EQ(std::string(return_element(0, 7)), "");
    EXPECT_EQ(is_record(0), 0);  // a score of 0 never enters
    EXPECT_EQ(is_record(1), 1);
}

TEST_F(Scores, RankingAndInsertion) {
    falling_table();
    struct row {
        uint32_t score;
        uint8_t place;
    };
    for (const row r : {row{10001, 1}, row{10000, 2}, row{5500, 6}, row{1001, 10}, row{1000, 0},
                        row{0, 0}}) {
        EXPECT_EQ(is_record(r.score), r.place) << r.score;
    }
    // At the top: all move down and the old tenth is gone.
    save_new_score(1, 20000, "TOPPER", 1);
    EXPECT_EQ(entry(0), "TOPPER=20000");
    EXPECT_EQ(entry(1), "P=10000");
    EXPECT_EQ(entry(9), "P=2000");
    EXPECT_NE(return_element(0, 3), nullptr);
    // At the bottom: only the last is replaced.
    save_new_score(10, 2500, "LAST", 0);
    EXPECT_EQ(entry(8), "P=3000");
    EXPECT_EQ(entry(9), "LAST=2500");
    // The file holds the table as it is now, record by record.
    const std::string bytes = read_file("high.scr");
    ASSERT_EQ(bytes.size(), 140u);
    EXPECT_EQ(bytes.substr(0, 14), std::string("TOPPER\0\0\0\x20\x4e\0\0\x01", 14));
}

TEST_F(Scores, FilesAreReadAsTheyAreAndWrittenOverTheirStart) {
    // A longer file: the bytes after the table stay.
    std::string image;
    for (int i = 0; i < 10; ++i) image += std::string("ABCDEFGHI", 9) + std::string("\x10\x27\0\0", 4) + '\0';
    write_raw("high.scr", image + "TAIL");
    init_scores_array();
    EXPECT_EQ(std::string(return_element(0, 2)), "ABCDEFGH");  // no NUL: eight characters
    EXPECT_EQ(std::string(return_element(0, 1)), "10000");
    save_new_score(1, 20000, "NEW", 0);
    const std::string bytes = read_file("high.scr");
    ASSERT_EQ(bytes.size(), 144u);
    EXPECT_EQ(bytes.substr(140), "TAIL");

    // A short file fills only the first entries.
    falling_table();
    write_raw("high.scr", std::string("SHORT\0\0\0\0\x05\0\0\0\0", 14));
    load_scores_in();
    EXPECT_EQ(entry(0), "SHORT=5");
    EXPECT_EQ(entry(1), "P=9000");
}

TEST_F(Scores, AFailedSaveLeavesTheOldFileByteForByte) {
    falling_table();
    write_raw("high.scr", read_file("high.scr") + "TAIL");
    const std::string before = read_file("high.scr");
    // The disk fills at each point of the write: in the table, in the tail,
    // and with nothing written at all.
    for (long budget : {0L, 1L, 70L, 139L, 141L}) {
        SCOPED_TRACE(budget);
        platform::fail_file_writes_after(budget);
        testing::internal::CaptureStderr();
        save_new_score(1, 99999, "LOST", 0);
        const std::string said = testing::internal::GetCapturedStderr();
        platform::fail_file_writes_after(-1);
        EXPECT_EQ(said, "Error: No space left on device\n");
        EXPECT_EQ(read_file("high.scr"), before);
        EXPECT_FALSE(std::filesystem::exists("high.scr.new"));
    }
    // The table in memory took the entries; the next save that works keeps them.
    save_all_scores();
    const std::string after = read_file("high.scr");
    ASSERT_EQ(after.size(), 144u);
    EXPECT_EQ(after.substr(0, 4), "LOST");
    EXPECT_EQ(after.substr(140), "TAIL");
}

TEST_F(Scores, ASaveFollowsALinkAndKeepsTheFilesMode) {
    std::filesystem::create_directory("kept");
    write_raw("kept/table", std::string(140, '\0'));
    std::filesystem::permissions("kept/table", std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write);
    std::filesystem::create_symlink("kept/table", "high.scr");
    save_new_score(1, 500, "LINKED", 0);
    EXPECT_TRUE(std::filesystem::is_symlink("high.scr"));
    EXPECT_EQ(read_file("kept/table").substr(0, 6), "LINKED");
    EXPECT_EQ(std::filesystem::status("kept/table").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Runs body as a player who is not root (root may write anything, which
// would hide what the permissions refuse): in a child that drops to
// nobody when the tests run as root. False when the child failed.
bool as_a_player(const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return !testing::Test::HasFailure();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        body();
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(Scores, ASaveDoesWhatAWriteOverTheFileWould) {
    using std::filesystem::perms;
    falling_table();
    write_raw("high.scr", read_file("high.scr") + "TAIL");
    const std::string before = read_file("high.scr");
    std::filesystem::permissions(".", perms::all);  // nobody may enter

    // A table the player may not write stays as it is.
    std::filesystem::permissions("high.scr", perms::owner_read | perms::group_read | perms::others_read);
    EXPECT_TRUE(as_a_player([&] {
        testing::internal::CaptureStderr();
        save_new_score(1, 99999, "REFUSED", 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Permission denied\n");
        EXPECT_EQ(read_file("high.scr"), before);
        EXPECT_FALSE(std::filesystem::exists("high.scr.new"));
    }));

    // A writable table in a folder the player may not write in is saved
    // where it is, its tail kept.
    std::filesystem::permissions("high.scr", perms::all);
    std::filesystem::permissions(".", perms::owner_all | perms::group_read | perms::group_exec |
                                          perms::others_read | perms::others_exec);
    EXPECT_TRUE(as_a_player([&] {
        testing::internal::CaptureStderr();
        save_new_score(1, 99999, "SHARED", 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const std::string after = read_file("high.scr");
        ASSERT_EQ(after.size(), 144u);
        EXPECT_EQ(after.substr(0, 6), "SHARED");
        EXPECT_EQ(after.substr(14), before.substr(0, 126) + "TAIL");
    }));
    EXPECT_EQ(read_file("high.scr").substr(0, 6), "SHARED");
}

TEST_F(Scripts, RecordingTakesHeldKeysPausesAndStopsAtEsc) {
    record_script(2);
    const auto frame = [] { script_doit(2); };
    gr_keys[77] = 1;  // Right held 5 frames
    for (int i = 0; i < 5; ++i) frame();
    gr_keys[77] = 0;
    for (int i = 0; i < 3; ++i) frame();  // 3 frames of nothing
    gr_keys[57] = 1;  // Space with Left: the lower code is taken
    gr_keys[75] = 1;
    frame();
    gr_keys[57] = 0;
    gr_keys[75] = 0;
    gr_keys[1] = 1;  // Esc ends the recording, not recorded
    frame();
    gr_keys[1] = 0;
    EXPECT_EQ(script_recording, 0);
    EXPECT_EQ(script_text(demo_scripts[2]), "Right 4\npause 2\nSpace 0\n");
}

TEST_F(Scripts, PlaybackHoldsEachKeyForItsFramesThenReleasesIt) {
    std::string error;
    ASSERT_TRUE(parse_script_text("Left 3\npause 1\n# fire\nSpace 0\nRight 2\n", "t", demo_scripts[0], &error))
        << error;
    play_script();
    std::string seen;
    for (int f = 0; f < 12; ++f) {
        script_doit(0);
        seen += gr_keys[75] != 0 ? 'L' : gr_keys[77] != 0 ? 'R' : gr_keys[57] != 0 ? 'S' : '.';
    }
    // Left 3 frames then released; the pause; Space with 0 only releases.
    EXPECT_EQ(seen, "LLL....RR...");
    // After the 75th entry playback ends.
    for (int f = 0; f < 200 && script_playing != 0; ++f) script_doit(0);
    EXPECT_EQ(script_playing, 0);
}

TEST_F(Scripts, DamagedEntriesPlayAsPausesAndFilesRoundTrip) {
    uint8_t image[kScriptFileBytes] = {};
    image[0] = 0x2C;  // key 300: outside the key table
    image[1] = 0x01;
    image[2] = 2;  // held 2 frames
    scripts_from_bytes(image, 4);
    play_script();
    for (int f = 0; f < 2; ++f) {
        script_doit(0);
        EXPECT_EQ(gr_keys[25], 1) << f;  // pressed as the pause key
    }
    script_doit(0);
    EXPECT_EQ(gr_keys[25], 0);
    // save_all_scripts writes "scripts.qrv" over its start only.
    write_raw("scripts.qrv", std::string(2200, 'x'));
    save_all_scripts();
    const std::string saved = read_file("scripts.qrv");
    ASSERT_EQ(saved.size(), 2200u);
    EXPECT_EQ(saved.substr(0, 4), std::string("\x2c\x01\x02\x00", 4));
    EXPECT_EQ(saved.substr(2100), std::string(100, 'x'));
    // load_all_scripts reads "scripts.mbx"; a short one fills only the start.
    write_raw("scripts.mbx", std::string("\x39\0\x05\0", 4));
    load_all_scripts();
    EXPECT_EQ(demo_scripts[0][0].key, 57);
    EXPECT_EQ(demo_scripts[0][0].cycles, 5);
}

TEST_F(Scripts, TextFormRejectsWhatItCannotPlay) {
    script entries[kScriptEntries];
    std::string error;
    EXPECT_FALSE(parse_script_text("Space\n", "a.txt", entries, &error));
    EXPECT_EQ(error, "a.txt:1: want KEY CYCLES");
    EXPECT_FALSE(parse_script_text("\nWarp 3\n", "a.txt", entries, &error));
    EXPECT_EQ(error, "a.txt:2: unknown key Warp");
    EXPECT_FALSE(parse_script_text("Left -1\n", "a.txt", entries, &error));
    std::string long_script;
    for (int i = 0; i < 76; ++i) long_script += "pause 1\n";
    EXPECT_FALSE(parse_script_text(long_script, "a.txt", entries, &error));
    EXPECT_EQ(error, "a.txt:76: more than 75 entries");
}

TEST_F(Scripts, AFullScriptTakesNoMoreEntriesAndIgnoresEsc) {
    record_script(1);
    // Key, then nothing, in turns: two entries every two frames.
    for (int f = 0; f < 200; ++f) {
        gr_keys[57] = static_cast<uint8_t>(f % 2 == 0 ? 1 : 0);
        script_doit(1);
    }
    EXPECT_EQ(script_index, kScriptEntries);
    EXPECT_EQ(demo_scripts[1][74].key, 57);  // the 75th entry, then no more
    gr_keys[57] = 0;
    gr_keys[1] = 1;
    script_doit(1);
    EXPECT_EQ(script_recording, 1);  // full: Esc no longer ends it
    stop_recording();
    EXPECT_EQ(script_recording, 0);
    for (int r : {0, 2, 6}) EXPECT_EQ(demo_scripts[r][0].key, 0);  // other rounds untouched
}
