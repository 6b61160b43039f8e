#include "kit/archive.h"
#include "support/archive_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// Overwrites a little-endian u32 field of an archive image.
void set_u32(std::string& bytes, std::size_t at, uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Field positions in the first directory entry.
constexpr std::size_t first_length = 2;
constexpr std::size_t first_offset = 10;

// The rest of the current element, read in small pieces so a piece can end
// anywhere.
std::string read_rest(uint16_t piece = 3)
{
    std::string out;
    std::vector<char> buffer(piece);
    for (int guard = 0; guard < 100000; ++guard) {
        unsigned got = ELEMENTREAD(buffer.data(), piece);
        EXPECT_LE(got, piece);
        if (got == 0)
            break;
        out.append(buffer.data(), got);
    }
    return out;
}

// Every line ELEMENTGETS gives until NULL, checking that it writes nothing
// past max + 1 bytes.
std::vector<std::string> gets_all(uint8_t max)
{
    std::vector<std::string> lines;
    for (int guard = 0; guard < 1000; ++guard) {
        std::vector<char> buffer(max + 2u, '#');
        char* line = ELEMENTGETS(buffer.data(), max);
        EXPECT_EQ(buffer[max + 1u], '#') << "wrote past max + 1 bytes";
        if (!line)
            break;
        EXPECT_EQ(line, buffer.data());
        lines.emplace_back(line);
    }
    return lines;
}

void expect_nothing_current()
{
    char buffer[8] = {};
    EXPECT_EQ(ELEMENTREAD(buffer, sizeof buffer), 0u);
    EXPECT_EQ(ELEMENTGETS(buffer, 7), nullptr);
}

class ArchiveTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        close_resource();
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& file) const { return dir + "/" + file; }

    // Writes the image as data.mbx and opens it.
    int open_raw(const std::string& bytes)
    {
        return STARTRESOURCE(write_raw(path("data.mbx"), bytes).c_str());
    }
    int open(const std::vector<test_element>& elements) { return open_raw(archive_bytes(elements)); }

    // Opens the element and reads it whole; nullopt when it isn't found.
    static std::optional<std::string> element(const char* name)
    {
        long length = OPENELEMENT(name);
        if (length < 0)
            return std::nullopt;
        std::string data = read_rest();
        EXPECT_EQ(static_cast<std::size_t>(length), data.size()) << name;
        return data;
    }

    std::string dir = make_temp_dir();
};

TEST_F(ArchiveTest, StartResourceGivesCountOrMinusOne)
{
    struct row {
        const char* what;
        std::optional<std::string> bytes;  // nullopt: no file at all
        int expected;
    };
    const row rows[] = {
        {"missing file", std::nullopt, -1},
        {"empty file", std::string(), -1},
        {"half a count", std::string("\x01", 1), -1},
        {"no elements", archive_bytes({}), 0},
        {"three elements", archive_bytes({{"A", "1"}, {"B", "2"}, {"C", "3"}}), 3},
        {"count is unsigned", std::string("\xFF\xFF", 2), 65535},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string file = path(r.what);
        if (r.bytes)
            write_raw(file, *r.bytes);
        EXPECT_EQ(STARTRESOURCE(file.c_str()), r.expected);
        close_resource();
    }
    EXPECT_EQ(STARTRESOURCE(dir.c_str()), -1) << "a directory";
}

TEST_F(ArchiveTest, EmptyArchiveFindsNothing)
{
    ASSERT_EQ(open({}), 0);
    for (const char* name : {"", "A", "T_EXIT.TXT"}) {
        EXPECT_EQ(OPENELEMENT(name), -1) << name;
        expect_nothing_current();
    }
}

TEST_F(ArchiveTest, LookupFoldsOnlyLowerCaseLettersAndMatchesWholeName)
{
    ASSERT_EQ(open({{"CURSOR.L", "cursor"},
                    {"lower.l", "lower"},
                    {"A_B-1.X", "punct"},
                    {"ABCDEFGH.XYZ", "twelve"},
                    {"\xC9T\xC9.L", "accent"},
                    {"LONGNA~1.PCX", "tilde"}}),
              6);
    struct row {
        const char* request;
        std::optional<std::string> expected;
    };
    const row rows[] = {
        {"cursor.l", "cursor"},
        {"CURSOR.L", "cursor"},
        {"CuRsOr.L", "cursor"},
        {"lower.l", std::nullopt},  // stored in lower case: never found
        {"LOWER.L", std::nullopt},
        {"a_b-1.x", "punct"},
        {"abcdefgh.xyz", "twelve"},
        {"\xC9t\xC9.l", "accent"},
        {"\xE9T\xE9.L", std::nullopt},  // only a-z fold
        {"longna~1.pcx", "tilde"},
        {"CURSOR", std::nullopt},      // a prefix is not the name
        {"CURSOR.LX", std::nullopt},
        {"CURSOR.L ", std::nullopt},
        {"", std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.request);
        EXPECT_EQ(element(r.request), r.expected);
    }
}

TEST_F(ArchiveTest, LookupTakesFirstMatchAndStartsAtFirstByte)
{
    ASSERT_EQ(open({{"TWIN.L", "first"}, {"OTHER", "x"}, {"TWIN.L", "second!"}}), 3);
    EXPECT_EQ(element("twin.l"), "first");
    EXPECT_EQ(element("OTHER"), "x");

    // Half-read, switch away, come back: the directory is read again and the
    // element starts over.
    ASSERT_EQ(OPENELEMENT("TWIN.L"), 5);
    char two[2];
    ASSERT_EQ(ELEMENTREAD(two, 2), 2u);
    EXPECT_EQ(element("OTHER"), "x");
    EXPECT_EQ(element("TWIN.L"), "first");
}

TEST_F(ArchiveTest, ReadStopsAtEndOfElement)
{
    // Another element follows, so the element's end is not the file's.
    ASSERT_EQ(open({{"DATA", "0123456789"}, {"NEXT", "zzzz"}}), 2);
    ASSERT_EQ(OPENELEMENT("DATA"), 10);
    char buffer[100];
    ASSERT_EQ(ELEMENTREAD(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");

    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(ELEMENTREAD(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 7), "456789#");
    expect_nothing_current();  // the element is used up: 0, then NULL
}

TEST_F(ArchiveTest, GetsSplitsLinesAtLineFeedOrMax)
{
    struct row {
        const char* what;
        std::string data;
        uint8_t max;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {"lines", "one\ntwo\n", 80, {"one\n", "two\n"}},
        {"no final line feed", "one\ntwo", 80, {"one\n", "two"}},
        {"long line", std::string(100, 'x') + "\n", 80,
         {std::string(80, 'x'), std::string(20, 'x') + "\n"}},
        {"carriage returns kept", "a\r\nb\r\n", 80, {"a\r\n", "b\r\n"}},
        {"empty lines", "\n\nz", 80, {"\n", "\n", "z"}},
        {"line feed just past max", "abc\n", 3, {"abc", "\n"}},
        {"max 255", std::string(300, 'y'), 255, {std::string(255, 'y'), std::string(45, 'y')}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(open({{"T_EXIT.TXT", r.data}, {"NEXT", "more\n"}}), 2);
        ASSERT_EQ(OPENELEMENT("t_exit.txt"), static_cast<long>(r.data.size()));
        EXPECT_EQ(gets_all(r.max), r.expected);
    }
}

TEST_F(ArchiveTest, ReadAndGetsContinueFromOnePosition)
{
    ASSERT_EQ(open({{"MIX", "head\nrest of line\ntail"}}), 1);
    ASSERT_EQ(OPENELEMENT("MIX"), 22);
    char buffer[81];
    ASSERT_EQ(ELEMENTREAD(buffer, 2), 2u);
    EXPECT_STREQ(ELEMENTGETS(buffer, 80), "ad\n");
    ASSERT_EQ(ELEMENTREAD(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "rest");
    EXPECT_EQ(gets_all(80), (std::vector<std::string>{" of line\n", "tail"}));
}

TEST_F(ArchiveTest, NothingCurrentAfterFailedOpenNewArchiveOrClose)
{
    ASSERT_EQ(open({{"A", "aaaa"}}), 1);
    expect_nothing_current();  // nothing opened yet

    ASSERT_EQ(OPENELEMENT("A"), 4);
    EXPECT_EQ(OPENELEMENT("NOPE"), -1);
    expect_nothing_current();

    ASSERT_EQ(OPENELEMENT("A"), 4);
    ASSERT_EQ(open({{"B", "bbbb"}}), 1);
    expect_nothing_current();

    ASSERT_EQ(OPENELEMENT("B"), 4);
    close_resource();
    expect_nothing_current();
    // The next archive's stream may sit where the closed one was.
    ASSERT_EQ(open({{"C", "cccc"}}), 1);
    expect_nothing_current();
}

TEST_F(ArchiveTest, StartResourceClosesTheOpenArchiveFirst)
{
    write_archive(path("a.mbx"), {{"ONLY.A", "a"}});
    write_archive(path("b.mbx"), {{"ONLY.B", "b"}});
    ASSERT_EQ(STARTRESOURCE(path("a.mbx").c_str()), 1);
    ASSERT_EQ(STARTRESOURCE(path("b.mbx").c_str()), 1);
    EXPECT_EQ(element("ONLY.A"), std::nullopt);
    EXPECT_EQ(element("ONLY.B"), "b");

    // A failed open still closed b.mbx.
    EXPECT_EQ(STARTRESOURCE(path("missing.mbx").c_str()), -1);
    EXPECT_EQ(element("ONLY.B"), std::nullopt);
}

TEST_F(ArchiveTest, CountLargerThanDirectoryFailsAtEndOfFile)
{
    // Two real entries, then 20 bytes of data that would be a third entry's
    // fields and the start of its name "GHOSTABC" if the file went on. A
    // reader that pads the short entry with zeros (or keeps the last one's
    // bytes) finds a ghost.
    std::string ghost(12, '\0');
    set_u32(ghost, 0, 3);
    set_u32(ghost, 8, 2 + 25 * 2 + 17);  // points at "ABC"
    ghost += "GHOST";
    std::string bytes = archive_bytes({{"PAD", ghost}, {"REAL.L", "ABC"}});
    ASSERT_EQ(bytes.size(), 2u + 50 + 20);
    bytes[0] = 3;
    ASSERT_EQ(open_raw(bytes), 3);

    EXPECT_EQ(element("real.l"), "ABC");
    EXPECT_EQ(element("PAD"), ghost);
    EXPECT_EQ(element("GHOSTABC"), std::nullopt);
    EXPECT_EQ(element("NOPE"), std::nullopt);

    bytes[0] = '\0';
    bytes[1] = '\x40';  // 16384 entries
    ASSERT_EQ(open_raw(bytes), 16384);
    EXPECT_EQ(element("REAL.L"), "ABC");
    EXPECT_EQ(element("NOPE"), std::nullopt);
}

TEST_F(ArchiveTest, EntryPastEndOfFileGivesShortReads)
{
    const std::string base = archive_bytes({{"E", "hello"}});
    const uint32_t data_at = 2 + 25;
    const uint32_t file_size = static_cast<uint32_t>(base.size());
    struct row {
        const char* what;
        uint32_t length;
        uint32_t offset;
        std::string readable;
    };
    const row rows[] = {
        {"length runs past the end", 10, data_at, "hello"},
        {"starts inside, ends at 4G", 0xFFFFFFFF, data_at, "hello"},
        {"last byte only", 2, file_size - 1, "o"},
        {"starts at the end", 4, file_size, ""},
        {"starts past the end", 4, file_size + 100, ""},
        {"everything at its maximum", 0xFFFFFFFF, 0xFFFFFFFF, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string bytes = base;
        set_u32(bytes, first_length, r.length);
        set_u32(bytes, first_offset, r.offset);
        ASSERT_EQ(open_raw(bytes), 1);

        ASSERT_EQ(OPENELEMENT("E"), static_cast<long>(r.length));
        EXPECT_EQ(read_rest(), r.readable);
        expect_nothing_current();

        ASSERT_EQ(OPENELEMENT("E"), static_cast<long>(r.length));
        std::vector<std::string> lines;
        if (!r.readable.empty())
            lines.push_back(r.readable);
        EXPECT_EQ(gets_all(80), lines);
    }
}

TEST_F(ArchiveTest, NameWithoutNulNeverMatches)
{
    ASSERT_EQ(open({{"ABCDEFGHIJKLM", "x"}, {"AFTER.L", "y"}}), 2);
    EXPECT_EQ(element("ABCDEFGHIJKLM"), std::nullopt);
    EXPECT_EQ(element("ABCDEFGHIJKL"), std::nullopt);
    EXPECT_EQ(element("ABCDEFGHIJKLMN"), std::nullopt);
    EXPECT_EQ(element("AFTER.L"), "y");  // the lookup went on past it
}

TEST_F(ArchiveTest, WithoutArchivePlainFileIsTheElement)
{
    const std::string plain = write_raw(path("Plain.Txt"), "line one\nline 2");
    const std::string empty = write_raw(path("empty"), "");

    // No archive open: the name is a file name.
    close_resource();
    ASSERT_EQ(OPENELEMENT(plain.c_str()), 15);
    EXPECT_EQ(gets_all(80), (std::vector<std::string>{"line one\n", "line 2"}));
    EXPECT_EQ(OPENELEMENT(path("PLAIN.TXT").c_str()), -1) << "the name is not folded";
    expect_nothing_current();
    EXPECT_EQ(OPENELEMENT(empty.c_str()), 0);
    expect_nothing_current();
    EXPECT_EQ(OPENELEMENT(dir.c_str()), -1) << "a directory";

    // With an archive open the disk is not asked.
    ASSERT_EQ(open({{"X", "x"}}), 1);
    EXPECT_EQ(OPENELEMENT(plain.c_str()), -1);

    // A failed STARTRESOURCE leaves no archive, so plain files again.
    ASSERT_EQ(STARTRESOURCE(path("missing.mbx").c_str()), -1);
    EXPECT_EQ(element(plain.c_str()), "line one\nline 2");
}

TEST_F(ArchiveTest, LoadElementGivesWholeBlockOrNull)
{
    std::string max_size(65535, '\0');
    for (std::size_t i = 0; i < max_size.size(); ++i)
        max_size[i] = static_cast<char>(i * 7 + i / 256);
    ASSERT_EQ(open({{"OK.VOC", "voc data"},
                    {"EMPTY.VOC", ""},
                    {"MAX.CMF", max_size},
                    {"BIG.CMF", std::string(65536, 'b')}}),
              4);
    struct row {
        const char* name;
        std::optional<std::string> expected;
        long length;
    };
    const row rows[] = {
        {"ok.voc", "voc data", 8},
        {"NOPE.VOC", std::nullopt, -1},
        {"EMPTY.VOC", std::nullopt, 0},
        {"MAX.CMF", max_size, 65535},
        {"BIG.CMF", std::nullopt, 65536},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        long length = -2;
        uint8_t* block = load_element(r.name, &length);
        EXPECT_EQ(length, r.length);
        if (r.expected) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), r.expected->size()), *r.expected);
        } else {
            EXPECT_EQ(block, nullptr);
        }
        release_block(block);
    }
    uint8_t* block = load_element("OK.VOC");  // length_out may be left out
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 'v');
    release_block(block);
}

TEST_F(ArchiveTest, LoadElementZeroFillsShortRead)
{
    std::string bytes = archive_bytes({{"DIRTY", std::string(8, '\xAA')}, {"SHORT", "abc"}});
    set_u32(bytes, first_length + 25, 8);  // SHORT, the last data, claims 5 bytes past the end
    ASSERT_EQ(open_raw(bytes), 2);

    // Free a block of the same size full of 0xAA first, so the allocator
    // likely hands back dirty memory.
    release_block(load_element("DIRTY"));
    long length = 0;
    uint8_t* block = load_element("SHORT", &length);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), std::string("abc\0\0\0\0\0", 8));
    release_block(block);
}

}  // namespace
