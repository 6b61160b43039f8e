// Sprite loops: loading ".l" elements into the preload table, and the fast
// copies in video memory with their plane masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/loop.h"
#include "kit/archive.h"
#include "modex/modex.h"
#include "support/archive_writer.h"
#include "support/fatal.h"

namespace {

// One cel as it is stored: width, height, then the pixel rows.
std::string cel_bytes(int w, int h, const std::vector<uint8_t>& pixels) {
    std::string out;
    // Each size is stored in one byte, so 255 is the largest width or height that can be written
    // here.
    out.push_back(static_cast<char>(w));
    out.push_back(static_cast<char>(h));
    out.append(pixels.begin(), pixels.end());
    return out;
}

std::string loop_bytes(const std::vector<std::string>& cels) {
    // The cel count is a single leading byte. No check is made here, so the tests can also build a
    // loop with too many cels.
    std::string out(1, static_cast<char>(cels.size()));
    for (const std::string& cel : cels) out += cel;
    return out;
}

// The worked example: rows (7, 0, 7, 7, 7) and (0, 0, 0, 0, 9).
const std::string kFiveByTwo = cel_bytes(5, 2, {7, 0, 7, 7, 7, 0, 0, 0, 0, 9});
const std::string kDot = cel_bytes(1, 1, {9});

// Cels of many widths with a different value in every pixel, so that a pixel
// copied to the wrong plane or address shows.
std::string assorted_loop() {
    std::vector<std::string> cels;
    // The widths cover 1 to 8, so rows end on every plane and some cels need one more address at
    // the higher alignments.
    const int sizes[][2] = {{5, 2}, {1, 1}, {4, 3}, {7, 2}, {8, 1}, {2, 3}, {3, 2}, {6, 2}};
    // The value moves on only for opaque pixels and runs on from cel to cel. The 69 pixels include
    // 23 transparent ones, so the opaque ones get 1 to 46, without repeats and without meeting
    // kUntouched.
    int value = 1;
    for (const auto& size : sizes) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < size[0] * size[1]; ++i) {
            // Every third pixel transparent: the copy must write those too.
            pixels.push_back(i % 3 == 1 ? uint8_t{0} : static_cast<uint8_t>(value++));
        }
        cels.push_back(cel_bytes(size[0], size[1], pixels));
    }
    return loop_bytes(cels);
}

// Adds the name through a writable copy, as the game's callers do.
void add_to(preloads& table, const std::string& name, uint8_t is_fast) {
    // The table lower-cases the name in place, so a literal or a const string can't be handed over
    // directly. The buffer ends with this call, which works only because the loop keeps its own
    // copy of the name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    table.add(buffer.data(), is_fast);
}

// Returns a snapshot by value, so a later comparison can prove that a refused download wrote
// nothing to any plane.
std::vector<uint8_t> whole_video_memory() {
    const uint8_t* bytes = &vga.planes[0][0];
    return {bytes, bytes + sizeof vga.planes};
}

bool video_memory_is_clear() {
    for (const auto& plane : vga.planes) {
        for (uint8_t byte : plane) {
            if (byte != 0) return false;
        }
    }
    return true;
}

// Must differ from 0 and from every pixel value in assorted_loop, or a stray write could pass for
// memory left alone.
constexpr uint8_t kUntouched = 0xEE;

// Compares one cel's four copies with the cel, plane by plane: pixel x of row
// y of alignment a belongs in plane (a + x) & 3 of address ImagePtr +
// y * ImageWidth + ((a + x) >> 2), and its mask bit there is set exactly when
// it is opaque. Planes that hold no pixel of the row must still hold
// kUntouched. Returns the first difference, or "".
std::string compare_copies(const FastMaskedImage& fast, const MaskedImage& cel) {
    if (fast.wide != cel.wide || fast.high != cel.high) return "size not copied";
    const int w = cel.wide;
    for (int a = 0; a < 4; ++a) {
        const AlignedMaskedImage* image = fast.Alignments[a];
        if (image == nullptr) return "alignment " + std::to_string(a) + " missing";
        const int width = image->ImageWidth;
        // Rounds up to whole addresses, counting the a empty planes in front. A width of 6 needs 2
        // addresses at alignment 0, (6 + 0 + 3) / 4, but 3 at alignment 3, (6 + 3 + 3) / 4.
        if (width != (w + a + 3) / 4) return "alignment " + std::to_string(a) + " width";
        for (int y = 0; y < cel.high; ++y) {
            for (int c = 0; c < width; ++c) {
                // One mask byte serves one address, with bit p standing for plane p. That is why
                // the upper four bits have to be clear.
                const uint8_t mask = image->SrcPtr[y * width + c];
                const auto address = static_cast<uint16_t>(image->ImagePtr + y * width + c);
                const std::string where = "alignment " + std::to_string(a) + " row " +
                                          std::to_string(y) + " address " + std::to_string(c);
                if ((mask & 0xF0) != 0) return where + ": high mask bits set";
                for (int p = 0; p < 4; ++p) {
                    // Turns address and plane back into a cel column. At alignment 3, address 0
                    // holds column 0 on plane 3, while planes 0 to 2 give -3 to -1 and so lie
                    // outside the row.
                    const int x = 4 * c + p - a;
                    const bool in_row = x >= 0 && x < w;
                    // A transparent pixel is expected as a stored 0, not as kUntouched: the copy
                    // writes it and only the mask leaves it out.
                    const uint8_t want = in_row ? cel.sprite_data[y * w + x] : kUntouched;
                    const bool want_bit = in_row && want != 0;
                    if (vga.planes[p][address] != want) return where + " plane " + std::to_string(p);
                    if (((mask >> p) & 1) != (want_bit ? 1 : 0))
                        return where + " mask bit " + std::to_string(p);
                }
            }
        }
    }
    return "";
}

// Gives each test a fresh table, an archive in its own directory and a known start in video
// memory. Both suite names below are aliases of this class, so they share the same setup.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests that look for clear planes count on starting from this mode set.
        SET320X200MODE();
        saved_download_pos = download_pos;
        // The start of page 3: a page of 320 by 200 pixels takes 16000 addresses on each plane,
        // and 3 * 16000 is 48000. The position is global, so the old value is put back in
        // TearDown.
        download_pos = 48000;
        dir = make_temp_dir();
    }

    void TearDown() override {
        // The archive is closed before its directory is deleted, since some systems refuse to
        // remove a file that is still open.
        close_resource();
        download_pos = saved_download_pos;
        std::filesystem::remove_all(dir);
    }

    void open_archive(const std::vector<test_element>& elements) {
        const std::string path = dir + "/data.mbx";
        write_archive(path, elements);
        // STARTRESOURCE returns the number of elements. A failed ASSERT leaves only this helper,
        // so the calling test would still run on.
        ASSERT_EQ(STARTRESOURCE(path.c_str()), static_cast<int>(elements.size()));
    }

    void add(const std::string& name, uint8_t is_fast) { add_to(table, name, is_fast); }

    catch_fatal_stops stops;
    preloads table;
    uint16_t saved_download_pos = 0;
    std::string dir;
};

using LoopLoad = LoopTest;
using LoopDownload = LoopTest;

TEST_F(LoopLoad, ReadsEveryCelAndStoresTheNameInLowerCase) {
    open_archive({{"PU_SNOT.L", loop_bytes({cel_bytes(3, 2, {1, 0, 2, 3, 4, 0}), kDot})},
                  {"CURSOR.L", loop_bytes({kDot})}});
    char name[] = "Pu_Snot.L";
    table.add(name, 0);

    EXPECT_STREQ(name, "pu_snot.l") << "the caller's string is lower-cased in place";
    ASSERT_EQ(table.size, 1);
    const loop* snot = table.storage[0];
    EXPECT_STREQ(snot->name, "pu_snot.l");
    EXPECT_NE(snot->name, name) << "the loop keeps a copy of its own";
    EXPECT_EQ(snot->max_cel, 2);
    EXPECT_EQ(snot->is_fast, 0);
    ASSERT_NE(snot->cels[0], nullptr);
    ASSERT_NE(snot->cels[1], nullptr);
    EXPECT_EQ(snot->cels[0]->wide, 3);
    EXPECT_EQ(snot->cels[0]->high, 2);
    EXPECT_EQ(std::vector<uint8_t>(snot->cels[0]->sprite_data, snot->cels[0]->sprite_data + 6),
              (std::vector<uint8_t>{1, 0, 2, 3, 4, 0}));
    EXPECT_EQ(snot->cels[1]->wide, 1);
    EXPECT_EQ(snot->cels[1]->high, 1);
    EXPECT_EQ(snot->cels[1]->sprite_data[0], 9);
    // Entries past max_cel stay null.
    EXPECT_EQ(snot->cels[2], nullptr);
    EXPECT_EQ(download_pos, 48000) << "a slow loop takes no video memory";
    EXPECT_TRUE(video_memory_is_clear());

    add("CURSOR.L", 0);
    ASSERT_EQ(table.size, 2);
    EXPECT_EQ(table.find("pu_snot.l"), snot);
    EXPECT_EQ(table.find("cursor.l"), table.storage[1]);
    // find compares exactly: case, length and all.
    for (const char* miss : {"PU_SNOT.L", "Pu_snot.l", "pu_snot", "pu_snot.l.", ""}) {
        EXPECT_EQ(table.find(miss), nullptr) << miss;
    }
}

TEST_F(LoopLoad, TakesEightCelsUpToTheFullWidth) {
    std::vector<std::string> cels(7, kDot);
    // The widest cel comes last, so both limits are met in one load: the eighth entry and the
    // largest width a byte can hold.
    cels.push_back(cel_bytes(255, 1, std::vector<uint8_t>(255, 4)));
    open_archive({{"BIG.L", loop_bytes(cels)}});
    add("big.l", 0);
    ASSERT_EQ(table.size, 1);
    EXPECT_EQ(table.storage[0]->max_cel, 8);
    EXPECT_EQ(table.storage[0]->cels[7]->wide, 255);
    EXPECT_EQ(table.storage[0]->cels[7]->sprite_data[254], 4);
}

TEST_F(LoopLoad, AddingALoadedNameOnlyDownloadsIt) {
    open_archive({{"BALL.L", loop_bytes({kFiveByTwo})}});
    add("ball.l", 0);
    ASSERT_EQ(table.size, 1);
    loop* ball = table.storage[0];

    add("BALL.L", 0);
    EXPECT_EQ(table.size, 1);
    EXPECT_EQ(table.storage[0], ball);
    EXPECT_EQ(ball->is_fast, 0);
    EXPECT_EQ(download_pos, 48000);
    EXPECT_TRUE(video_memory_is_clear());

    add("Ball.L", 1);
    EXPECT_EQ(table.size, 1);
    EXPECT_EQ(ball->is_fast, 1);
    // The 5 by 2 cel needs 2 addresses a row at each alignment. Four alignments of 2 rows make 4 *
    // 2 * 2 = 16 addresses.
    EXPECT_EQ(download_pos, 48016);
    // Kept to show that the next add leaves the existing copies in place instead of building new
    // ones.
    const FastMaskedImage* first_copy = ball->fast_cels[0];

    // A second download of a fast loop would only waste page 3.
    add("ball.l", 1);
    EXPECT_EQ(download_pos, 48016);
    EXPECT_EQ(ball->fast_cels[0], first_copy);
}

TEST_F(LoopLoad, TheHundredAndFirstNameIsOneTooMany) {
    std::vector<test_element> elements;
    // The bound is inclusive, giving 101 elements, L0.L to L100.L. The last one exists in the
    // archive, so only the full table can stop it from loading.
    for (int i = 0; i <= 100; ++i)
        elements.push_back({"L" + std::to_string(i) + ".L", loop_bytes({kDot})});
    open_archive(elements);
    for (int i = 0; i < 100; ++i) add("l" + std::to_string(i) + ".l", 0);
    ASSERT_EQ(table.size, 100);

    add("L42.L", 1);  // a name already in the table still works when full
    EXPECT_EQ(table.storage[42]->is_fast, 1);
    EXPECT_FATAL(add("l100.l", 0), "Preloads full!");
    EXPECT_EQ(table.size, 100);
    EXPECT_EQ(table.find("l100.l"), nullptr);
}

TEST_F(LoopLoad, BadElementsStopWithTheirMessage) {
    struct bad_case {
        const char* what;
        bool present;
        std::string bytes;
        const char* message;
    };
    // Each element breaks off or goes wrong at one step of the read, so the message shows which
    // check caught it. The sizes of 0 are built with an explicit length, because a plain literal
    // would end at its first zero byte. In the last case the second cel has 11 of its 12 bytes,
    // one pixel too few.
    const std::vector<bad_case> cases = {
        {"missing element", false, "", "Can't open view file!"},
        {"empty element", true, "", "Read error max_cel!"},
        {"no cels", true, std::string(1, '\0'), "Bad view file!"},
        {"nine cels", true, loop_bytes(std::vector<std::string>(9, kDot)), "Bad view file!"},
        {"no width", true, "\x01", "Read error image_width!"},
        {"no height", true, "\x01\x02", "Read error image_height!"},
        {"width 0", true, std::string("\x01\x00\x01\x05", 4), "Bad view file!"},
        {"height 0", true, std::string("\x01\x01\x00\x05", 4), "Bad view file!"},
        {"short pixels", true, "\x01\x02\x02\x01\x02\x03", "Error reading in sprite!"},
        {"second cel without width", true, "\x02" + kDot, "Read error image_width!"},
        {"second cel short", true, "\x02" + kDot + kFiveByTwo.substr(0, 11),
         "Error reading in sprite!"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<test_element> elements = {{"GOOD.L", loop_bytes({kDot})}};
        if (c.present) elements.push_back({"BAD.L", c.bytes});
        open_archive(elements);
        // Asking for a fast loop must fail in the same way: the element is read before anything is
        // downloaded, so the position stays at 48000.
        for (int is_fast : {0, 1}) {
            // A new table for each pass, so that size 0 and entry 0 can be checked every time.
            preloads fresh;
            EXPECT_FATAL(add_to(fresh, "Bad.l", static_cast<uint8_t>(is_fast)), c.message);
            EXPECT_EQ(fresh.size, 0);
            EXPECT_EQ(fresh.find("bad.l"), nullptr);
            EXPECT_EQ(download_pos, 48000);
            // A failed load leaves no hole: the next loop takes entry 0.
            add_to(fresh, "good.l", 0);
            ASSERT_EQ(fresh.size, 1);
            EXPECT_STREQ(fresh.storage[0]->name, "good.l");
        }
    }
    EXPECT_TRUE(video_memory_is_clear());
}

TEST_F(LoopDownload, LaysOutCelsAlignmentAfterAlignment) {
    open_archive({{"BALL.L", loop_bytes({kFiveByTwo, kDot})}});
    add("ball.l", 1);
    ASSERT_EQ(table.size, 1);
    const loop* ball = table.storage[0];
    ASSERT_EQ(ball->is_fast, 1);

    const FastMaskedImage* five = ball->fast_cels[0];
    const FastMaskedImage* dot = ball->fast_cels[1];
    ASSERT_NE(five, nullptr);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(five->wide, 5);
    EXPECT_EQ(five->high, 2);
    // Row (7, 0, 7, 7, 7) then (0, 0, 0, 0, 9), each alignment shifting it
    // one plane further right.
    const std::vector<uint8_t> masks[4] = {{13, 1, 0, 1}, {10, 3, 0, 2}, {4, 7, 0, 4}, {8, 14, 0, 8}};
    // In alignment 0 the first four pixels 7, 0, 7, 7 set bits 0, 2 and 3, which is 13, and the
    // fifth falls on plane 0 of the next address, giving 1. In alignment 3 the first pixel alone
    // sits on plane 3, giving 8, and the other four give 14.
    for (int a = 0; a < 4; ++a) {
        SCOPED_TRACE("alignment " + std::to_string(a));
        const AlignedMaskedImage* image = five->Alignments[a];
        EXPECT_EQ(image->ImageWidth, 2);
        EXPECT_EQ(image->ImagePtr, 48000 + 4 * a);
        EXPECT_EQ(std::vector<uint8_t>(image->SrcPtr, image->SrcPtr + 4), masks[a]);

        EXPECT_EQ(dot->Alignments[a]->ImageWidth, 1);
        // The second cel starts right behind the 16 addresses of the first and takes one address
        // for each alignment, which brings the end to 48020.
        EXPECT_EQ(dot->Alignments[a]->ImagePtr, 48016 + a);
        EXPECT_EQ(dot->Alignments[a]->SrcPtr[0], 1 << a);
    }
    EXPECT_EQ(download_pos, 48020);
}

TEST_F(LoopDownload, VideoMemoryHoldsTheShiftedRowsAndNothingElse) {
    open_archive({{"MIX.L", assorted_loop()}});
    add("mix.l", 0);
    ASSERT_EQ(table.size, 1);
    // The fill comes after a slow load and before the download, so only the download can disturb
    // it. It begins ten addresses early to catch writes in front of the area.
    for (auto& plane : vga.planes) std::memset(plane + 47990, kUntouched, 65536 - 47990);

    loop* mix = table.storage[0];
    ASSERT_EQ(mix->max_cel, 8);
    mix->download();
    int used = 0;
    for (int c = 0; c < mix->max_cel; ++c) {
        SCOPED_TRACE("cel " + std::to_string(c));
        EXPECT_EQ(mix->fast_cels[c]->Alignments[0]->ImagePtr, 48000 + used)
            << "copies sit without gaps";
        EXPECT_EQ(compare_copies(*mix->fast_cels[c], *mix->cels[c]), "");
        // The widths of the four alignments add up to the cel width plus 3: for 5 that is 2 + 2 +
        // 2 + 2 = 8, for 6 it is 2 + 2 + 2 + 3 = 9.
        used += mix->cels[c]->high * (mix->cels[c]->wide + 3);
    }
    EXPECT_EQ(download_pos, 48000 + used);
    for (int p = 0; p < 4; ++p) {
        // Looks at the last address before the copies and the first one after them, where an error
        // of one would show.
        for (int address : {47990, 47999, static_cast<int>(download_pos), 65535})
            EXPECT_EQ(vga.planes[p][address], kUntouched) << "plane " << p << " address " << address;
    }
}

TEST_F(LoopDownload, FastCopiesDrawWhatTheSlowCelDraws) {
    open_archive({{"MIX.L", assorted_loop()}});
    add("mix.l", 1);
    ASSERT_EQ(table.size, 1);
    const loop* mix = table.storage[0];
    ASSERT_EQ(mix->is_fast, 1);

    for (int c = 0; c < mix->max_cel; ++c) {
        const MaskedImage& cel = *mix->cels[c];
        for (int a = 0; a < 4; ++a) {
            SCOPED_TRACE("cel " + std::to_string(c) + " at x = 4k + " + std::to_string(a));
            // The same busy background on pages 0 and 1.
            for (int p = 0; p < 4; ++p) {
                // The remainder makes both pages start out equal, so any difference found
                // afterwards comes from the drawing.
                for (int address = 0; address < 32000; ++address)
                    vga.planes[p][address] = static_cast<uint8_t>(address % 16000 * 13 + p * 5 + 1);
            }
            // The low two bits of x equal a, so the four passes use each alignment once.
            const auto x = static_cast<int16_t>(4 * 11 + a);
            // The fast copy is drawn from video memory to page 0, then the slow cel from system
            // memory to the same place on page 1. Afterwards the pages must match byte for byte.
            COPYSCREENTOSCREENMASKEDX(0, 0, cel.wide, cel.high, x, 9, mix->fast_cels[c],
                                      page_offsets[0], 320);
            COPYSYSTEMTOSCREENMASKEDX(0, 0, cel.wide, cel.high, x, 9, cel.sprite_data, page_offsets[1],
                                      320, 320);
            // Two routines that both drew nothing would also leave equal pages, so the changed
            // bytes on page 0 are counted too.
            int drawn = 0;
            for (int p = 0; p < 4; ++p) {
                EXPECT_EQ(std::memcmp(vga.planes[p], vga.planes[p] + 16000, 16000), 0) << "plane " << p;
                for (int address = 0; address < 16000; ++address)
                    drawn += vga.planes[p][address] != static_cast<uint8_t>(address * 13 + p * 5 + 1);
            }
            EXPECT_GT(drawn, 0) << "the cel drew nothing";
        }
    }
}

TEST_F(LoopDownload, ResetFreesTheCopiesAndANewDownloadTakesNewMemory) {
    open_archive({{"BALL.L", loop_bytes({kFiveByTwo, kDot})}, {"MENU.L", loop_bytes({kDot})}});
    add("ball.l", 1);
    add("menu.l", 0);
    ASSERT_EQ(table.size, 2);
    loop* ball = table.storage[0];
    loop* menu = table.storage[1];
    ASSERT_EQ(download_pos, 48020);

    table.reset_fast_loops();
    EXPECT_EQ(ball->is_fast, 0);
    EXPECT_EQ(ball->fast_cels[0], nullptr);
    EXPECT_EQ(ball->fast_cels[1], nullptr);
    EXPECT_EQ(menu->is_fast, 0);
    EXPECT_EQ(download_pos, 48020) << "video memory is given back by the caller";
    ball->reset_if_fast();  // twice is harmless
    EXPECT_EQ(ball->is_fast, 0);

    ball->download();
    ASSERT_EQ(ball->is_fast, 1);
    EXPECT_EQ(ball->fast_cels[0]->Alignments[0]->ImagePtr, 48020);
    // The second cel starts at 48020 + 16 = 48036, and its alignment 3 lies three addresses
    // further on.
    EXPECT_EQ(ball->fast_cels[1]->Alignments[3]->ImagePtr, 48039);
    EXPECT_EQ(download_pos, 48040);
}

TEST_F(LoopDownload, StopsBeforeRunningPastTheLastAddress) {
    open_archive({{"BALL.L", loop_bytes({kFiveByTwo})},
                  {"PAIR.L", loop_bytes({kDot, kFiveByTwo})},
                  {"DOT.L", loop_bytes({kDot})}});

    // 16 addresses from 65521 would end at 65536.
    download_pos = 65521;
    EXPECT_FATAL(add("ball.l", 1), "Out of sprite memory!");
    // A new name whose download fails is not entered at all, even though its cels could be read.
    EXPECT_EQ(table.size, 0);
    EXPECT_EQ(download_pos, 65521);
    EXPECT_TRUE(video_memory_is_clear());

    // The first cel fits, the second does not: nothing is kept.
    add("pair.l", 0);
    ASSERT_EQ(table.size, 1);
    loop* pair = table.storage[0];
    // The pair needs 4 + 16 = 20 addresses and gets 19. The dot fits at 65517 to 65520, then the
    // second cel would run one past the end, so the copies of the first are dropped and the
    // position goes back.
    download_pos = 65536 - 19;
    EXPECT_FATAL(pair->download(), "Out of sprite memory!");
    EXPECT_EQ(pair->is_fast, 0);
    EXPECT_EQ(pair->fast_cels[0], nullptr);
    EXPECT_EQ(download_pos, 65536 - 19);

    // Exactly up to 65535 fits; after it the area is full, not back at 0.
    download_pos = 65520;
    // The 16 addresses from 65520 end exactly at 65535, and the 16-bit position then wraps to 0.
    add("ball.l", 1);
    ASSERT_EQ(table.size, 2);
    EXPECT_EQ(table.storage[1]->fast_cels[0]->Alignments[3]->ImagePtr, 65532);
    // The last pixel of the cel, column 4 of row 1 at alignment 3: address 65532 + 2 + 1 on plane
    // 3.
    EXPECT_EQ(vga.planes[3][65535], 9);
    EXPECT_EQ(download_pos, 0);
    const std::vector<uint8_t> before = whole_video_memory();
    // A position of 0 has to count as full. Taken as an ordinary start, it would put the dot over
    // page 0.
    EXPECT_FATAL(add("dot.l", 1), "Out of sprite memory!");
    EXPECT_TRUE(whole_video_memory() == before);
}

}  // namespace
