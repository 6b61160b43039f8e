// The window's settings file: what it keeps, and how little a damaged one
// can do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings.h"

namespace {

using platform::parse_settings;
using platform::window_settings;

// The last case has no size but does have fullscreen set. A size of 0 by 0 has to survive the trip
// without a warning, although the next test shows 319 refused as a width.
TEST(Settings, WhatIsWrittenReadsBackTheSame) {
    for (const window_settings& s : {window_settings{960, 720, false}, window_settings{1234, 567, true},
                                     window_settings{0, 0, true}}) {
        std::vector<std::string> warnings;
        EXPECT_EQ(parse_settings(platform::format_settings(s), "s.cfg", &warnings), s);
        EXPECT_TRUE(warnings.empty());
    }
}

TEST(Settings, LinesThatCantBeUsedAreLeftOutWithAWarning) {
    // One whole file per case. When one half of the size is refused or missing, the expected size
    // is 0 by 0, even if the other half was good.
    struct line_case {
        std::string text;
        window_settings expected;
        const char* warning;  // nullptr: none
    };
    // The last case passes its length, 12, because the text holds NUL bytes: built from the bare
    // literal, the string would end before the '=' and the newline.
    const line_case cases[] = {
        {"  width=800 \n\theight =  600\r\n# a comment\n\nfullscreen = yes # here too\n", {800, 600, true}, nullptr},
        {"width = 800\n", {0, 0, false}, nullptr},  // a size is kept whole or not at all
        {"width = 800\nheight = 600\ncolour = blue\n", {800, 600, false}, "s.cfg:3: unknown setting"},
        {"width 800\nheight = 600\n", {0, 0, false}, "s.cfg:1: not 'key = value'"},
        {"width = 319\nheight = 600\n", {0, 0, false}, "s.cfg:1: 'width' needs"},
        {"width = 800\nheight = 16385\n", {0, 0, false}, "s.cfg:2: 'height' needs"},
        {"width = -800\nheight = 600\n", {0, 0, false}, "s.cfg:1:"},
        {"width = 99999999999999999999\nheight = 600\n", {0, 0, false}, "s.cfg:1:"},
        {"width = 8e2\nheight = 600\n", {0, 0, false}, "s.cfg:1:"},
        {"fullscreen = 1\n", {0, 0, false}, "s.cfg:1: 'fullscreen' is yes or no"},
        {std::string("\x7f" "ELF\x02\x01\0\0=\xff\xfe\n", 12), {0, 0, false}, "s.cfg:1: unknown setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> warnings;
        EXPECT_EQ(parse_settings(c.text, "s.cfg", &warnings), c.expected);
        if (c.warning == nullptr) {
            EXPECT_TRUE(warnings.empty());
        } else {
            // An assertion, not an expectation, because the next line reads warnings[0].
            ASSERT_EQ(warnings.size(), 1u);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and a case may give just "s.cfg:1:".
            EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
        }
    }
}

}  // namespace
