/*
 * Checks how a command line and an input script become data for a run. A command line passes
 * through parse into one result that carries the outcome, the platform settings and the words left
 * for the game. A script passes through parse_input_script, which fills an input_script with a
 * seed and a list of events, or returns false with an error text. Key names become codes there,
 * and scan_bytes turns a code into the bytes of a press or release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_script.h"
#include "platform/options.h"

using namespace platform;

namespace {

// Puts a program name in front, as argv has, so the tests list only the options. No null pointer
// follows the last word, so the parser has to stop at the count.
parsed_command_line parse(std::vector<const char*> args) {
    args.insert(args.begin(), "bramblejack");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(CommandLine, PlatformOptionsAreTakenOutAndTheRestGoesToTheGame) {
    auto cl = parse({"--headless", "-walnut", "--frames", "100", "--shot", "50:a.png", "--shot",
                     "7:dir/b:c.png", "--seed", "42", "--data", "x.mbx", "--scale", "2",
                     "--input", "in.txt", "--fullscreen", "--renderer", "cpu"});
    ASSERT_EQ(cl.result, parse_result::run);
    EXPECT_TRUE(cl.cfg.headless);
    EXPECT_TRUE(cl.cfg.fullscreen);
    EXPECT_EQ(cl.cfg.renderer, renderer_choice::cpu);
    EXPECT_EQ(parse({}).cfg.renderer, renderer_choice::automatic);
    EXPECT_EQ(parse({"--renderer", "gpu"}).cfg.renderer, renderer_choice::gpu);
    EXPECT_EQ(cl.cfg.frames, 100);
    // Each shot splits at its first colon: 7:dir/b:c.png keeps the second one in its file name.
    ASSERT_EQ(cl.cfg.shots.size(), 2u);
    EXPECT_EQ(cl.cfg.shots[0].tick, 50);
    EXPECT_EQ(cl.cfg.shots[0].file, "a.png");
    EXPECT_EQ(cl.cfg.shots[1].file, "dir/b:c.png");
    EXPECT_TRUE(cl.cfg.seed_set);
    EXPECT_EQ(cl.cfg.seed, 42u);
    EXPECT_EQ(cl.cfg.data_file, "x.mbx");
    EXPECT_EQ(cl.cfg.scale, 2);
    EXPECT_EQ(cl.cfg.input_file, "in.txt");
    // "-walnut" ends up first for the game, whatever came before it.
    ASSERT_EQ(cl.game_args.size(), 2u);
    EXPECT_EQ(cl.game_args[1], "-walnut");
}

TEST(CommandLine, MistakesAreErrors) {
    // A missing value, an empty one and one out of range all count as mistakes: scale 0 is
    // refused, and a shot needs both a tick and a file around its colon.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},        {"--frames"},           {"--frames", "x"},
        {"--frames", "-1"}, {"--scale", "0"},       {"--shot", "50"},
        {"--shot", "x:a"},  {"--shot", "5:"},       {"--seed", "-3"},
        {"--data"},         {"--input", ""},        {"--renderer"},
        {"--renderer", "opengl"},
    };
    for (const auto& args : bad) {
        auto cl = parse(args);
        EXPECT_EQ(cl.result, parse_result::error) << args[0];
        EXPECT_FALSE(cl.error.empty());
    }
    EXPECT_EQ(parse({"--help"}).result, parse_result::help);
    EXPECT_EQ(parse({"--version"}).result, parse_result::version);
}

// A seed is any 32-bit time, on builds whose long is 32 bits as well.
TEST(CommandLine, SeedsRunTo4294967295InOptionsAndScripts) {
    // The rows stand on the edges: 2147483648 is one past a signed 32-bit maximum, 4294967296
    // would wrap to 0 in 32 bits, and the twenty-digit number overflows even 64 bits.
    const struct {
        const char* text;
        bool ok;
        uint32_t seed;
    } rows[] = {
        {"0", true, 0},
        {"2147483648", true, 2147483648u},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 0},
        {"99999999999999999999", false, 0},
    };
    // The same text goes through both parsers, so the option and the script line must accept the
    // same range.
    for (const auto& r : rows) {
        const auto cl = parse({"--seed", r.text});
        EXPECT_EQ(cl.result, r.ok ? parse_result::run : parse_result::error) << r.text;
        if (r.ok) EXPECT_EQ(cl.cfg.seed, r.seed) << r.text;
        input_script s;
        std::string err;
        EXPECT_EQ(parse_input_script(std::string("seed ") + r.text + "\n", "s.txt", &s, &err), r.ok) << r.text;
        if (r.ok) EXPECT_EQ(s.seed, r.seed) << r.text;
    }
}

TEST(InputScript, EventsComeSortedByTickInFileOrder) {
    input_script s;
    std::string err;
    ASSERT_TRUE(parse_input_script("# a comment\n"
                                   "seed 99\n"
                                   "10 tap space   # fire\n"
                                   "11 down Left\n"
                                   "12 up left\n"
                                   "\n"
                                   "3 down 57\n",
                                   "t.txt", &s, &err))
        << err;
    EXPECT_TRUE(s.seed_set);
    EXPECT_EQ(s.seed, 99u);
    // Four key lines give five events, because a tap is a press and a release: the tap at 10 is
    // released at 12.
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0].tick, 3);
    // A bare number is a decimal scan code: 57 is 0x39, the code that the name space gives below.
    EXPECT_EQ(s.events[0].key.code, 57);
    EXPECT_EQ(s.events[1].tick, 10);
    EXPECT_TRUE(s.events[1].down);
    EXPECT_EQ(s.events[1].key.code, 0x39);
    EXPECT_EQ(s.events[2].tick, 11);
    EXPECT_TRUE(s.events[2].key.extended);
    // The tap's release, two ticks on, comes before the later line's event
    // of the same tick only if it came first in the file.
    EXPECT_EQ(s.events[3].tick, 12);
    EXPECT_FALSE(s.events[3].down);
    EXPECT_EQ(s.events[3].key.code, 0x39);
    EXPECT_EQ(s.events[4].key.code, 0x4B);
}

TEST(InputScript, MalformedLinesNameTheFileAndLine) {
    // Blank lines count, so the third line is named in the second row. Codes stop at 127 because a
    // release sets the top bit. Pad positions run from 1 to 128, and buttons are 0 or 1.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"1 down\n", "in.txt:1:"},
        {"\n\nx down A\n", "in.txt:3:"},
        {"5 press A\n", "in.txt:1:"},
        {"5 down Nokey\n", "in.txt:1:"},
        {"5 down 128\n", "in.txt:1:"},
        {"5 down 200\n", "in.txt:1:"},
        {"seed\n", "in.txt:1:"},
        {"-4 down A\n", "in.txt:1:"},
        {"5 pad 65 65 0\n", "in.txt:1:"},
        {"5 pad 0 65 0 0\n", "in.txt:1:"},
        {"5 pad 65 129 0 0\n", "in.txt:1:"},
        {"5 pad 65 65 2 0\n", "in.txt:1:"},
        {"5 pad gone\n", "in.txt:1:"},
    };
    for (const auto& [text, where] : bad) {
        input_script s;
        std::string err;
        EXPECT_FALSE(parse_input_script(text, "in.txt", &s, &err)) << text;
        // A match at position 0 means the message begins with the file and line.
        EXPECT_EQ(err.rfind(where, 0), 0u) << err;
    }
}

TEST(InputScript, ControllerLinesReadBackAsTheyWereWritten) {
    input_script s;
    std::string err;
    ASSERT_TRUE(parse_input_script("7 pad 1 128 1 0\n7 tap A\n9 pad none\n", "t.txt", &s, &err)) << err;
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_TRUE(s.events[0].is_pad);
    EXPECT_EQ(s.events[0].pad, (pad_reading{true, 1, 128, true, false}));
    EXPECT_FALSE(s.events[1].is_pad);  // the key of the same tick, after it
    EXPECT_EQ(s.events[3].tick, 9);  // after the tap's release, as in the file
    EXPECT_TRUE(s.events[3].is_pad);
    EXPECT_FALSE(s.events[3].pad.present);
    // Writing a reading out with pad_words and parsing it again must give an equal reading, both
    // with a pad present and with none.
    for (const auto& e : {s.events[0], s.events[3]}) {
        input_script again;
        ASSERT_TRUE(parse_input_script("1 pad " + pad_words(e.pad) + "\n", "t.txt", &again, &err));
        EXPECT_EQ(again.events.at(0).pad, e.pad);
    }
}

TEST(InputScript, KeysBecomeSetOneBytes) {
    struct row {
        const char* name;
        bool down;
        std::vector<uint8_t> bytes;
    };
    // A release is the press code plus 0x80: 0x39 becomes 0xB9. Extended keys put 0xE0 first in
    // both directions, so Down, 0x50, is released as 0xE0 0xD0. Pause sends its whole sequence on
    // the press and nothing on the release.
    const row rows[] = {
        {"Space", true, {0x39}},  {"Space", false, {0xB9}},       {"Up", true, {0xE0, 0x48}},
        {"Down", false, {0xE0, 0xD0}}, {"F10", true, {0x44}},     {"Esc", true, {0x01}},
        {"Z", true, {0x2C}},      {"0", true, {0x0B}},            {"Alt", true, {0x38}},
        {"Pause", true, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},    {"Pause", false, {}},
    };
    for (const auto& r : rows) {
        key_id k;
        ASSERT_TRUE(key_from_name(r.name, &k)) << r.name;
        EXPECT_EQ(scan_bytes(k, r.down), r.bytes) << r.name << (r.down ? " down" : " up");
    }
}
