// What the board lists for a record: the game it played itself, whatever
// else the request says, and nothing for a record that is no game of the
// player's. Every expected figure comes from the native game's own log.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "support/script_keys.h"

using namespace board_test;

namespace {

class BoardRecords : public ::testing::Test {
protected:
    void SetUp() override {
        db = dir.file("board.db");
        ASSERT_TRUE(board.start(db, dir.path())) << board.error();
        http = std::make_unique<httplib::Client>(board.client());
    }
    void TearDown() override { EXPECT_EQ(board.stop(), 0) << board.stderr_text(); }

    // The brief game of seed 4320000, recorded natively.
    native_game short_game() {
        native_game g = play_native(short_game_keys(4320000), 4000);
        EXPECT_TRUE(g.ended) << g.log;
        EXPECT_GT(g.score, 0) << g.log;
        return g;
    }

    // "2026-12-14T21:00:40Z"
    static bool iso_utc(const std::string& date) {
        const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
        if (date.size() != shape.size()) return false;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(date[i])) == 0 : date[i] != shape[i]) {
                return false;
            }
        }
        return true;
    }

    // Asserts that the answer lists game g under name, and returns its id.
    static long long expect_listed_as(const reply& r, const native_game& g, const std::string& name) {
        EXPECT_TRUE(r.j.is_object()) << r.status << " " << r.body;
        if (!r.j.is_object()) return -1;
        EXPECT_EQ(r.j.value("score", -1L), g.score) << r.body;
        EXPECT_EQ(r.j.value("rounds", -1L), g.rounds) << r.body;
        EXPECT_EQ(r.j.value("finished", !g.finished), g.finished) << r.body;
        EXPECT_EQ(r.j.value("name", std::string()), name) << r.body;
        EXPECT_GE(r.j.value("place", 0L), 1L) << r.body;
        EXPECT_TRUE(iso_utc(r.j.value("date", std::string()))) << r.body;
        return r.j.value("id", -1LL);
    }

    scratch_dir dir;
    std::string db;
    board_process board;
    std::unique_ptr<httplib::Client> http;
    httplib::Client& client() { return *http; }
};

}  // namespace

TEST_F(BoardRecords, AnHonestGameIsListedAsItEndedAndItsRecordPlaysItAgain) {
    // Round 1 played well from the demo script, starting at the room's first
    // tick; found by a first run.
    const native_game opening = play_native("seed 4320000\n300 tap Enter\n", 700);
    long first_frame = -1;
    {
        const std::size_t at = opening.log.find("\"event\":\"start_room\"");
        ASSERT_NE(at, std::string::npos) << opening.log;
        first_frame = std::stol(opening.log.substr(opening.log.rfind("{\"tick\":", at) + 8));
    }
    struct honest {
        std::string keys;
        long frames;
        std::string name;
    };
    const std::vector<honest> games = {
        {short_game_keys(4320000), 4000, "Moss"},
        // Quotes and markup are a name the game's prompt takes: kept as typed.
        {"seed 4320000\n300 tap Enter\n" + round_script_keys(1, first_frame), 20000, "<i>\"M'&"},
    };
    for (const honest& h : games) {
        SCOPED_TRACE(h.name);
        const native_game g = play_native(h.keys, h.frames);
        ASSERT_TRUE(g.ended) << g.log;
        ASSERT_GT(g.score, 0) << g.log;

        const reply r = post_record(client(), name_query(h.name), g.record);
        ASSERT_EQ(r.status, 201) << r.error << r.body;
        const long long id = expect_listed_as(r, g, h.name);

        bool listed = false;
        for (const auto& e : listing(client())) {
            if (e.value("id", -1LL) != id) continue;
            listed = true;
            EXPECT_EQ(e.value("score", -1L), g.score);
            EXPECT_EQ(e.value("name", std::string()), h.name);
        }
        EXPECT_TRUE(listed) << "entry " << id << " is not in the table";

        // What the board keeps is the game's own record of the game, to its
        // end, and the native game plays the same game from it.
        const reply kept = get(client(), "/api/games/" + std::to_string(id) + "/record");
        ASSERT_EQ(kept.status, 200) << kept.error << kept.body;
        EXPECT_EQ(kept.body, record_until(g.record, g.end_tick));
        const native_game again = play_native(kept.body, h.frames);
        EXPECT_EQ(log_until(again.log, "game_end"), log_until(g.log, "game_end"));
    }
    // Round 1 played through scores more, and the table is in score order.
    const json table = listing(client());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_GT(table[0].value("score", 0L), table[1].value("score", 0L));
    EXPECT_EQ(table[0].value("place", 0L), 1);
    EXPECT_EQ(table[1].value("place", 0L), 2);
}

TEST_F(BoardRecords, FiguresSentBesideTheRecordAreIgnored) {
    const native_game g = short_game();
    const std::vector<std::string> forged = {
        "?name=Moss&score=999999&rounds=8&finished=1",
        "?score=999999&name=Other&place=1&id=1&time=1&tick=99",
        "?name=Third&end=3036&finished=true&date=2000-01-01T00:00:00Z",
    };
    long long first_id = -1;
    for (std::size_t i = 0; i < forged.size(); ++i) {
        SCOPED_TRACE(forged[i]);
        const reply r = post_record(client(), forged[i], g.record);
        // The first listing keeps its name; the same game again is that entry.
        ASSERT_EQ(r.status, i == 0 ? 201 : 200) << r.error << r.body;
        const long long id = expect_listed_as(r, g, "Moss");
        if (i == 0) first_id = id;
        EXPECT_EQ(id, first_id);
        EXPECT_EQ(r.j.value("existing", false), i > 0) << r.body;
    }
    const json table = listing(client());
    ASSERT_EQ(table.size(), 1u) << table.dump();
    EXPECT_EQ(table[0].value("score", -1L), g.score);
}

TEST_F(BoardRecords, TheSameGameWrittenOtherwiseIsTheSameEntry) {
    // Whatever the game reads the same way is the same game: comments,
    // blank lines, spacing, CRLF line ends, a tick's leading zeros, keys
    // after the game's end, a key by another name, a seed the game reads
    // again or one a day later (the clock goes round each day).
    const native_game g = short_game();
    const reply first = post_record(client(), "?name=Moss", g.record);
    ASSERT_EQ(first.status, 201) << first.error << first.body;
    std::string crlf;
    for (const char c : g.record) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<std::string> same = {
        replace_line(g.record, "500 down Left", "# a step left\n\n500\tdown   Left  "),
        crlf,
        g.record + "3500 down Enter\n3502 up Enter\n",
        // The game ends a line at '#' and reads 0500 as 500.
        replace_line(g.record, "500 down Left", "0500 down Left # a step left"),
        replace_line(g.record, "300 down Enter", "300 down enter"),
        replace_line(g.record, "300 down Enter", "300 down 28"),
        replace_line(g.record, "seed 4320000", "seed 17\nseed 4320000"),
        replace_line(g.record, "seed 4320000", "seed " + std::to_string(4320000 + 8640000)),
        replace_line(g.record, "seed 4320000", "seed " + std::to_string(4320000 + 3 * 8640000L)),
    };
    for (const std::string& record : same) {
        // Else the case shows nothing of the board.
        EXPECT_EQ(log_until(play_native(record, 4000).log, "game_end"), log_until(g.log, "game_end")) << record;
        const reply r = post_record(client(), "?name=Again", record);
        EXPECT_EQ(r.status, 200) << r.error << r.body << "\n" << record;
        EXPECT_EQ(r.j.value("id", -1LL), first.j.value("id", -2LL)) << r.body;
        EXPECT_EQ(r.j.value("name", std::string()), "Moss") << r.body;
        EXPECT_EQ(r.j.value("score", -1L), g.score) << r.body;
    }
    EXPECT_EQ(listing(client()).size(), 1u);
}

TEST_F(BoardRecords, AKeyMovedByATickIsAnotherGameListedAsItPlays) {
    const native_game g = short_game();
    const reply original = post_record(client(), "?name=Moss", g.record);
    ASSERT_EQ(original.status, 201) << original.error << original.body;
    struct move {
        std::string line, to;
    };
    const std::vector<move> moves = {
        {"500 down Left", "501 down Left"},
        {"540 down Space", "541 down Space"},
        {"542 up Space", "543 up Space"},
        // The sound card's effects hold the game: played without it (a
        // comment the game reads, however it is spaced) it is another game.
        {"seed 4320000", "#sound pc-speaker\nseed 4320000"},
        {"seed 4320000", "seed 4320001"},
    };
    bool scored_otherwise = false;
    std::vector<long long> ids = {original.j.value("id", -1LL)};
    for (const move& m : moves) {
        SCOPED_TRACE(m.to);
        const std::string forged = replace_line(g.record, m.line, m.to);
        const native_game moved = play_native(forged, 30000);
        ASSERT_TRUE(moved.ended) << moved.log;
        scored_otherwise = scored_otherwise || moved.score != g.score;

        const reply r = post_record(client(), "?name=Moss", forged);
        ASSERT_EQ(r.status, 201) << r.error << r.body;
        const long long id = expect_listed_as(r, moved, "Moss");
        for (const long long other : ids) EXPECT_NE(id, other);
        ids.push_back(id);
    }
    // Otherwise the board could pass by listing the original's figures.
    EXPECT_TRUE(scored_otherwise) << "no moved key changed the score; pick another";
    EXPECT_EQ(listing(client()).size(), moves.size() + 1);
}

TEST_F(BoardRecords, RecordsOfNoGameOrOfAnotherGameAreRefusedAndNothingIsKept) {
    const native_game g = short_game();
    ASSERT_EQ(post_record(client(), "?name=Moss", g.record).status, 201);
    const std::string table = table_dump(db);
    const json listed = listing(client());

    // A game held by Pause from tick 600 on never ends.
    const native_game paused = play_native("seed 4320000\n300 tap Enter\n600 tap Pause\n", 1000);
    EXPECT_FALSE(play_native(paused.record, 30001).ended) << "the paused game ended after all";
    std::string headless = g.record;
    headless.erase(0, headless.find("seed "));
    struct refused {
        const char* what;
        std::string record;
        const char* reason;  // found in the answer's error
    };
    const std::vector<refused> cases = {
        {"a game that never ends", paused.record, "no game ends"},
        {"other data", replace_line(g.record, "# data crc32 " + g.record.substr(g.record.find("crc32 ") + 6, 8),
                                    "# data crc32 0badf00d"),
         "other data"},
        {"another version", replace_line(g.record, g.record.substr(0, g.record.find('\n')), "# bramblejack 0.9.1"),
         "0.9.1"},
        {"no head", headless, "does not say what made it"},
        {"a tick past the limit", g.record + "30001 tap Enter\n", "limit"},
        {"a line the game cannot read", replace_line(g.record, "500 down Left", "500 down Leftward"),
         "cannot read"},
    };
    for (const refused& c : cases) {
        SCOPED_TRACE(c.what);
        const reply r = post_record(client(), "?name=Forger", c.record);
        EXPECT_EQ(r.status, 422) << r.error << r.body;
        ASSERT_TRUE(r.j.is_object()) << r.body;
        const std::string why = r.j.value("error", std::string());
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_FALSE(r.j.contains("score")) << r.body;
    }
    EXPECT_EQ(table_dump(db), table);
    EXPECT_EQ(listing(client()), listed);
}

TEST_F(BoardRecords, PracticeAndTheTitlesDemoAreNotThePlayersGame) {
    const std::string table = table_dump(db);
    // Practice chosen from the menu and left with Esc.
    const native_game practice =
        play_native("seed 4320000\n300 tap Down\n320 tap Enter\n1200 down Esc\n1201 up Esc\n", 3000);
    ASSERT_TRUE(practice.ended && practice.practice) << practice.log;
    reply r = post_record(client(), "?name=Practis", practice.record);
    EXPECT_EQ(r.status, 422) << r.error << r.body;
    EXPECT_NE(r.j.value("error", std::string()).find("practice"), std::string::npos) << r.body;

    // Nobody at the keys: the title plays its demos, which score, again and
    // again; none of them is the player's game.
    const native_game idle = play_native("seed 4320000\n", 5000);
    ASSERT_NE(idle.log.find("\"demo\":1"), std::string::npos) << idle.log;
    ASSERT_FALSE(idle.ended);
    r = post_record(client(), "?name=Idle", idle.record);
    EXPECT_EQ(r.status, 422) << r.error << r.body;
    EXPECT_NE(r.j.value("error", std::string()).find("no game ends"), std::string::npos) << r.body;
    EXPECT_EQ(table_dump(db), table);

    // A demo that scores, ended by a key, then the player's own game: that
    // game alone is listed, its rounds without the demo's.
    const native_game after_demo = play_native("seed 4320000\n1700 tap Space\n2500 tap Enter\n", 8000);
    ASSERT_TRUE(after_demo.ended) << after_demo.log;
    const std::size_t demo_end = after_demo.log.find("\"demo\":1");
    ASSERT_NE(demo_end, std::string::npos) << after_demo.log;
    const std::size_t demo_line = after_demo.log.rfind("{", demo_end);
    const long demo_score =
        std::stol(after_demo.log.substr(after_demo.log.find("\"score\":", demo_line) + 8));
    ASSERT_NE(demo_score, after_demo.score) << "the demo must score otherwise than the game";
    r = post_record(client(), "?name=Late", after_demo.record);
    ASSERT_EQ(r.status, 201) << r.error << r.body;
    expect_listed_as(r, after_demo, "Late");
}
