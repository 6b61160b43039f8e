// Every file the game reads, damaged the ways that matter, given to the real
// binary: it stops with its own message (status 1), says "Error:" about a
// file it can't open and goes on, or plays on (damaged pictures and sounds
// come out as garbage or silence). It never dies of a signal, and in the
// sanitizer build never reads outside a buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/run_game.h"

namespace {

enum class ends {
    plays_on,   // status 0 through the quit path, nothing on standard error
    fatal,      // status 1, the message on standard error
    cant_open,  // "Error:" and the message on standard error, then status 0
    bad_input,  // status 2: the input script is refused before the game starts
};

// What a case gives the game: the archive (as elements, or as raw bytes when
// the damage is in its layout) and the small files of the working folder.
struct game_files {
    std::vector<test_element> elements;
    std::optional<std::string> archive;  // when set, written as it is instead of elements
    std::map<std::string, std::string> files;
    std::function<void(const std::string& dir)> setup;  // anything else
};

struct damage {
    const char* name;
    std::function<void(game_files&)> make;
    std::vector<std::string> args;  // besides --headless --data --log
    const char* keys;               // input script, or nullptr
    ends outcome;
    // The fatal message or what standard error must hold; for a game that
    // plays on, what its standard output must hold (null: the exit text).
    const char* message;
    const char* reached;  // a log line part proving the damaged thing was used
};

// Test names carry the case's name; this keeps gtest from printing its bytes too.
void PrintTo(const damage& d, std::ostream* os) { *os << d.name; }

const std::vector<test_element>& shipped() {
    static const auto elements = read_archive_elements(BRAMBLEJACK_DATA_FILE);
    return elements;
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng() & 0xFF);
    return out;
}

void put_u32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

size_t entry_index(const game_files& f, const std::string& name) {
    for (size_t i = 0; i < f.elements.size(); ++i) {
        if (f.elements[i].name == name) return i;
    }
    throw std::runtime_error("no element " + name);
}

// The data of one element, changed.
auto element(const std::string& name, std::function<std::string(const std::string&)> change) {
    return [=](game_files& f) {
        std::string& data = f.elements[entry_index(f, name)].data;
        data = change(data);
    };
}

// The data of every element whose name ends so.
auto every(const std::string& suffix, std::function<std::string(const std::string&)> change) {
    return [=](game_files& f) {
        for (test_element& e : f.elements) {
            if (e.name.size() >= suffix.size() &&
                e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                e.data = change(e.data);
            }
        }
    };
}

// The archive's bytes, changed: count, directory and data alike.
auto layout(std::function<void(std::string& bytes, const game_files& f)> change) {
    return [=](game_files& f) {
        std::string bytes = archive_bytes(f.elements);
        change(bytes, f);
        f.archive = bytes;
    };
}

// One field of an element's directory entry: 0 its length, 8 its offset.
auto entry_field(const std::string& name, size_t field, uint32_t value) {
    return layout([=](std::string& bytes, const game_files& f) {
        put_u32(bytes, 2 + 25 * entry_index(f, name) + field, value);
    });
}

auto file(const std::string& name, std::string bytes) {
    return [=](game_files& f) { f.files[name] = bytes; };
}

std::string cut(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

// A loop of one cel of w x h pixels, all of one colour.
std::string one_cel_loop(uint8_t w, uint8_t h) {
    return std::string{1, static_cast<char>(w), static_cast<char>(h)} + std::string(w * h, '\7');
}

// A picture with the header of pcx, 65,535 rows of row_bytes each, the
// given image data and pcx's colour table.
std::string pcx_with(const std::string& pcx, uint16_t row_bytes, const std::string& data) {
    std::string p = pcx.substr(0, 128) + data + pcx.substr(pcx.size() - 768);
    p[6] = p[7] = '\0';    // ymin 0
    p[10] = '\xFE';        // ymax 65,534
    p[11] = '\xFF';
    p[66] = static_cast<char>(row_bytes & 0xFF);
    p[67] = static_cast<char>(row_bytes >> 8);
    return p;
}

// A script of (key, cycles) pairs for every round, as scripts.mbx holds it.
std::string scripts_of(int16_t key, int16_t cycles) {
    std::string out;
    for (int i = 0; i < 7 * 75; ++i) {
        for (int16_t v : {key, cycles}) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>((v >> 8) & 0xFF);
        }
    }
    return out;
}

// A top-ten file: ten entries of a 9-byte name, a 4-byte score, a mark.
std::string scores_of(const std::string& name9, uint32_t score, uint8_t mark) {
    std::string out;
    for (int i = 0; i < 10; ++i) {
        std::string e = name9 + std::string(4, '\0') + static_cast<char>(mark);
        put_u32(e, 9, score);
        out += e;
    }
    return out;
}

const std::vector<std::string> kDebug = {"-walnut", "--frames", "300"};
const std::vector<std::string> kTitle = {"--frames", "300"};
// Nobody at the keys: the third death ends the game near tick 1130, and the
// top ten is on the screen from about 1320.
const std::vector<std::string> kToTopTen = {"-walnut", "--frames", "1500"};
// The first death voice plays at about tick 300.
const std::vector<std::string> kToDeath = {"-walnut", "--frames", "500"};
// Seven rooms won with Z: the eighth is the boss round.
const char* const kToBoss = "50 tap Z\n90 tap Z\n130 tap Z\n170 tap Z\n210 tap Z\n250 tap Z\n290 tap Z\n";
const std::vector<std::string> kBossFrames = {"-walnut", "--frames", "600"};
// Debug key 8 plays the round's demo script in the game.
const char* const kPlayScript = "30 tap 8\n";

const damage kCases[] = {
    // The archive's layout.
    {"ArchiveEmpty", layout([](std::string& b, const game_files&) { b.clear(); }), kDebug, nullptr,
     ends::fatal, "Error opening resource file!", nullptr},
    {"ArchiveOneByte", layout([](std::string& b, const game_files&) { b.resize(1); }), kDebug,
     nullptr, ends::fatal, "Error opening resource file!", nullptr},
    {"ArchiveMissing", [](game_files& f) { f.setup = [](const std::string& dir) {
         std::filesystem::remove(dir + "/data.mbx"); }; },
     kDebug, nullptr, ends::fatal, "Error opening resource file!", nullptr},
    {"ArchiveCountZero", layout([](std::string& b, const game_files&) { b = std::string(2, '\0'); }),
     kDebug, nullptr, ends::fatal, "VOC not found!", nullptr},
    // A count past the directory reads data as entries, but every name is
    // found before that.
    {"ArchiveCountTooBig", layout([](std::string& b, const game_files&) { b[0] = b[1] = '\xFF'; }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"ArchiveEndsInsideDirectory",
     layout([](std::string& b, const game_files&) { b.resize(2 + 25 * 60 + 10); }), kDebug,
     nullptr, ends::fatal, "VOC not found!", nullptr},
    {"ArchiveNamesWithoutNul", layout([](std::string& b, const game_files& f) {
         for (size_t i = 0; i < f.elements.size(); ++i) b.replace(2 + 25 * i + 12, 13, 13, '~');
     }),
     kDebug, nullptr, ends::fatal, "VOC not found!", nullptr},
    // Cut where the loops of a game's start lie: the sounds come out short
    // (zeros), the first loop cut stops the game.
    {"ArchiveCutInHalf", layout([](std::string& b, const game_files&) { b.resize(b.size() / 2); }),
     kDebug, nullptr, ends::fatal, "Read error max_cel!", nullptr},

    // One element's entry.
    {"LoopOffsetPastEnd", entry_field("CURSOR.L", 8, 0xFFFFFF00u), kDebug, nullptr, ends::fatal,
     "Read error max_cel!", nullptr},
    {"LoopLengthPastEnd", entry_field("CURSOR.L", 0, 0xFFFFFFFFu), kDebug, nullptr,
     ends::plays_on, nullptr, "start_room"},
    {"PictureOffsetPastEnd", entry_field("FRAME01.PCX", 8, 0xFFFFFF00u), kDebug, nullptr,
     ends::plays_on, nullptr, "start_room"},
    {"PictureLengthPastEnd", entry_field("FRAME01.PCX", 0, 0xFFFFFFFFu), kDebug, nullptr,
     ends::plays_on, nullptr, "start_room"},
    {"EffectOffsetPastEnd", entry_field("DEATH1.VOC", 8, 0xFFFFFF00u), kToDeath, nullptr,
     ends::plays_on, nullptr, "kill_ego"},
    // Too long to be read whole: as if it weren't there.
    {"EffectLengthPastEnd", entry_field("BOUNC.VOC", 0, 0xFFFFFFFFu), kDebug, nullptr,
     ends::fatal, "VOC not found!", nullptr},
    {"BankLengthPastEnd", entry_field("MT32.IBK", 0, 0xFFFFFFFFu), kDebug, nullptr,
     ends::plays_on, nullptr, "start_room"},

    // Loops: the cursor at start-up, Round 1's balls, the boss.
    {"LoopNoCels", element("CURSOR.L", [](const std::string& d) { return '\0' + d.substr(1); }),
     kDebug, nullptr, ends::fatal, "Bad view file!", nullptr},
    {"LoopNineCels", element("CURSOR.L", [](const std::string& d) { return '\x09' + d.substr(1); }),
     kDebug, nullptr, ends::fatal, "Bad view file!", nullptr},
    {"LoopWidthZero",
     element("CURSOR.L", [](const std::string& d) { return d.substr(0, 1) + '\0' + d.substr(2); }),
     kDebug, nullptr, ends::fatal, "Bad view file!", nullptr},
    {"LoopHeightZero",
     element("CURSOR.L", [](const std::string& d) { return d.substr(0, 2) + '\0' + d.substr(3); }),
     kDebug, nullptr, ends::fatal, "Bad view file!", nullptr},
    {"LoopEmpty", element("CURSOR.L", [](const std::string&) { return std::string(); }), kDebug,
     nullptr, ends::fatal, "Read error max_cel!", nullptr},
    {"LoopCutAfterCount", element("CURSOR.L", [](const std::string& d) { return cut(d, 1); }),
     kDebug, nullptr, ends::fatal, "Read error image_width!", nullptr},
    {"LoopCutAfterWidth", element("CURSOR.L", [](const std::string& d) { return cut(d, 2); }),
     kDebug, nullptr, ends::fatal, "Read error image_height!", nullptr},
    {"LoopCutInPixels", element("CURSOR.L", [](const std::string& d) { return cut(d, 10); }),
     kDebug, nullptr, ends::fatal, "Error reading in sprite!", nullptr},
    // The menu draws a 255 x 255 cursor off its page's edges.
    {"LoopHugeCursor", element("CURSOR.L", [](const std::string&) { return one_cel_loop(255, 255); }),
     {"--frames", "400"}, nullptr, ends::plays_on, nullptr, nullptr},
    // Eight cels of 255 x 255 can't all go to video memory.
    {"LoopTooBigForVideoMemory", element("MB_GREEN.L", [](const std::string&) {
         std::string cel = std::string{'\xFF', '\xFF'} + std::string(255 * 255, '\7');
         std::string loop(1, '\x08');
         for (int i = 0; i < 8; ++i) loop += cel;
         return loop;
     }),
     kDebug, nullptr, ends::fatal, "Out of sprite memory!", nullptr},
    {"LoopOfTheBossNoCels", element("BS2_BOD.L", [](const std::string& d) { return '\0' + d.substr(1); }),
     kBossFrames, kToBoss, ends::fatal, "Bad view file!", nullptr},
    {"LoopOfTheBossCut", element("BS2_RA.L", [](const std::string& d) { return cut(d, d.size() / 2); }),
     kBossFrames, kToBoss, ends::fatal, "Error reading in sprite!", nullptr},

    // Pictures: the room frame at every game's start, Round 1's background,
    // the boss round's, and the title picture.
    {"PictureEmpty", element("FRAME01.PCX", [](const std::string&) { return std::string(); }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"PictureShorterThanItsColours", element("FRAME01.PCX", [](const std::string& d) { return cut(d, 500); }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"PictureCutInHalf", element("1-1.PCX", [](const std::string& d) { return cut(d, d.size() / 2); }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    // The header asks for 65,535 rows: 40,000 rows of one pixel come, far
    // below the page.
    {"PictureHugeRowCount", element("1-1.PCX", [](const std::string& d) {
         return pcx_with(d, 1, std::string(40000, '\5'));
     }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    // One row of 65,535 bytes, written as runs of 63 pixels: far past its right edge.
    {"PictureHugeRowLength", element("1-1.PCX", [](const std::string& d) {
         std::string runs;
         for (int i = 0; i < 20000; ++i) runs += "\xFF\x05";
         return pcx_with(d, 0xFFFF, runs);
     }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"PictureRandomBytes", element("PIC_BS2.PCX", [](const std::string& d) { return random_bytes(d.size(), 1); }),
     kBossFrames, kToBoss, ends::plays_on, nullptr, "\"boss_round\":1"},
    {"PictureMissing", [](game_files& f) { f.elements.erase(f.elements.begin() + entry_index(f, "PIC_0.PCX")); },
     kTitle, nullptr, ends::fatal, "Can't open pic file!", nullptr},

    // Effects: all of them at once; a death voice plays at about tick 300.
    {"EffectsCutInHeader", every(".VOC", [](const std::string& d) { return cut(d, 20); }), kToDeath,
     nullptr, ends::plays_on, nullptr, "kill_ego"},
    {"EffectsCutInHalf", every(".VOC", [](const std::string& d) { return cut(d, d.size() / 2); }),
     kToDeath, nullptr, ends::plays_on, nullptr, "kill_ego"},
    {"EffectsRandomAfterHeader", every(".VOC", [](const std::string& d) {
         return d.substr(0, 26) + random_bytes(d.size() - 26, 2);
     }),
     kToDeath, nullptr, ends::plays_on, nullptr, "kill_ego"},
    {"EffectsRandomBytes", every(".VOC", [](const std::string& d) { return random_bytes(d.size(), 3); }),
     kToDeath, nullptr, ends::plays_on, nullptr, "kill_ego"},
    {"EffectEmpty", element("BOUNC.VOC", [](const std::string&) { return std::string(); }), kDebug,
     nullptr, ends::fatal, "VOC not found!", nullptr},

    // Songs: the room's at every room start.
    {"SongsCutInHeader", every(".CMF", [](const std::string& d) { return cut(d, 30); }), kDebug,
     nullptr, ends::plays_on, nullptr, "start_room"},
    {"SongsCutInHalf", every(".CMF", [](const std::string& d) { return cut(d, d.size() / 2); }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"SongsRandomMusic", every(".CMF", [](const std::string& d) {
         const size_t music = static_cast<uint8_t>(d[8]) | static_cast<uint8_t>(d[9]) << 8;
         return d.substr(0, music) + random_bytes(d.size() - music, 4);
     }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"SongsRandomBytes", every(".CMF", [](const std::string& d) { return random_bytes(d.size(), 5); }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},
    {"TitleSongRandomMusic", element("TITLE.CMF", [](const std::string& d) {
         const size_t music = static_cast<uint8_t>(d[8]) | static_cast<uint8_t>(d[9]) << 8;
         return d.substr(0, music) + random_bytes(d.size() - music, 6);
     }),
     kTitle, nullptr, ends::plays_on, nullptr, nullptr},

    // The instrument bank.
    {"BankCut", element("MT32.IBK", [](const std::string& d) { return cut(d, 100); }), kDebug,
     nullptr, ends::plays_on, nullptr, "start_room"},
    {"BankEmpty", element("MT32.IBK", [](const std::string&) { return std::string(); }), kDebug,
     nullptr, ends::plays_on, nullptr, "start_room"},
    {"BankRandomBytes", element("MT32.IBK", [](const std::string& d) { return random_bytes(d.size(), 7); }),
     kDebug, nullptr, ends::plays_on, nullptr, "start_room"},

    // The exit text: missing, or one long line of binary.
    {"ExitTextMissing", [](game_files& f) { f.elements.erase(f.elements.begin() + entry_index(f, "T_EXIT.TXT")); },
     kDebug, nullptr, ends::plays_on, "Error -- can't find file.", "start_room"},
    {"ExitTextRandomBytes", element("T_EXIT.TXT", [](const std::string&) {
         return "So long\n" + random_bytes(3000, 8);
     }),
     kDebug, nullptr, ends::plays_on, "So long", "start_room"},

    // The top ten, read at start-up and shown after the game.
    {"ScoresEmpty", file("high.scr", ""), kToTopTen, nullptr, ends::plays_on, nullptr, "game_end"},
    {"ScoresShort", file("high.scr", random_bytes(20, 9)), kToTopTen, nullptr, ends::plays_on,
     nullptr, "game_end"},
    {"ScoresRandomBytes", file("high.scr", random_bytes(140, 10)), kToTopTen, nullptr,
     ends::plays_on, nullptr, "game_end"},
    {"ScoresNamesWithoutNul", file("high.scr", scores_of("\xFF\xFE\x80WWWWWW", 0xFFFFFFFFu, 0xFF)),
     kToTopTen, nullptr, ends::plays_on, nullptr, "game_end"},
    // A link to itself can be neither read nor written.
    {"ScoresCantOpen", [](game_files& f) { f.setup = [](const std::string& dir) {
         std::filesystem::create_symlink("high.scr", dir + "/high.scr"); }; },
     kToTopTen, nullptr, ends::cant_open, "Error: ", "game_end"},

    // The demo scripts, played in the game by debug key 8.
    {"ScriptsShort", file("scripts.mbx", random_bytes(10, 11)), kDebug, kPlayScript,
     ends::plays_on, nullptr, "start_room"},
    {"ScriptsKeysOutsideTheTable", file("scripts.mbx", scripts_of(300, 3)), kDebug, kPlayScript,
     ends::plays_on, nullptr, "start_room"},
    {"ScriptsNegativeKeys", file("scripts.mbx", scripts_of(-2, 3)), kDebug, kPlayScript,
     ends::plays_on, nullptr, "start_room"},
    {"ScriptsHugeCycleCounts", file("scripts.mbx", scripts_of(57, 0x7FFF)), kDebug, kPlayScript,
     ends::plays_on, nullptr, "start_room"},
    {"ScriptsNegativeCycleCounts", file("scripts.mbx", scripts_of(77, -1)), kDebug, kPlayScript,
     ends::plays_on, nullptr, "start_room"},
    {"ScriptsRandomBytes", file("scripts.mbx", random_bytes(2100, 12)), kDebug, kPlayScript,
     ends::plays_on, nullptr, "start_room"},

    // The input script: refused with its file, line and reason.
    {"InputUnknownAction", nullptr, kDebug, "5 tap Space\n10 press Space\n", ends::bad_input,
     "keys.txt:2: expected down, up or tap, not 'press'", nullptr},
    {"InputBadTick", nullptr, kDebug, "x down Space\n", ends::bad_input, "keys.txt:1: bad tick 'x'",
     nullptr},
    {"InputTickTooBig", nullptr, kDebug, "99999999999999999999999 down Space\n", ends::bad_input,
     "keys.txt:1: bad tick", nullptr},
    {"InputUnknownKey", nullptr, kDebug, "# comment\n10 down Nokey\n", ends::bad_input,
     "keys.txt:2: unknown key 'Nokey'", nullptr},
    {"InputScanCodeTooBig", nullptr, kDebug, "10 down 200\n", ends::bad_input,
     "keys.txt:1: unknown key '200'", nullptr},
    {"InputMissingKey", nullptr, kDebug, "10 down\n", ends::bad_input,
     "keys.txt:1: expected 'TICK down|up|tap KEY'", nullptr},
    {"InputSeedWithoutNumber", nullptr, kDebug, "seed\n", ends::bad_input,
     "keys.txt:1: expected 'seed N'", nullptr},
    {"InputBinary", nullptr, kDebug, "\x01\xFF\xFE\x80 \x02\n", ends::bad_input,
     "keys.txt:1: expected 'TICK down|up|tap KEY'", nullptr},
};

class DamagedFile : public ::testing::TestWithParam<damage> {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// The exit text the shipped archive prints on the quit path.
std::string exit_text_line() {
    for (const test_element& e : shipped()) {
        if (e.name == "T_EXIT.TXT") return e.data.substr(0, e.data.find('\n'));
    }
    return {};
}

}  // namespace

TEST_P(DamagedFile, EndsAsItShould) {
    const damage& c = GetParam();
    game_files f;
    f.elements = shipped();
    if (c.make) c.make(f);
    if (f.archive) {
        write_raw(dir + "/data.mbx", *f.archive);
    } else {
        write_archive(dir + "/data.mbx", f.elements);
    }
    for (const auto& [name, bytes] : f.files) write_raw(dir + "/" + name, bytes);
    if (f.setup) f.setup(dir);

    std::vector<std::string> args = c.args;
    for (const char* a : {"--headless", "--data", "data.mbx", "--log", "run.log"}) args.push_back(a);
    if (c.keys != nullptr) {
        write_raw(dir + "/keys.txt", c.keys);
        args.push_back("--input");
        args.push_back("keys.txt");
    }
    const game_run r = run_game(args, dir);

    // A sanitizer's report means a read or write outside a buffer.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    switch (c.outcome) {
        case ends::plays_on:
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            // The quit path ran to its end: the exit text, or what stands for it.
            EXPECT_NE(r.out.find(c.message != nullptr ? c.message : exit_text_line()),
                      std::string::npos)
                << r.out;
            break;
        case ends::fatal:
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err, std::string(c.message) + "\n");
            break;
        case ends::cant_open:
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            break;
        case ends::bad_input:
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            break;
    }
    if (c.reached != nullptr) {
        EXPECT_NE(read_file(dir + "/run.log").find(c.reached), std::string::npos)
            << "the run never got to " << c.reached;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<damage>& info) { return info.param.name; });
