// Today's game: a seed drawn once a UTC day and kept, and the day's own
// table. Days pass on a clock moved by libfaketime, one board after another
// on the same database, never by waiting; the figures come from the native
// game played with --seed.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using namespace board_test;

namespace {

constexpr long kSeedsInADay = 8640000;

// The board on db, its clock at when (UTC).
void start_at(board_process& board, const std::string& db, const std::string& folder, const std::string& when,
              std::vector<std::string> extra = {}) {
    ASSERT_TRUE(fake_time_installed()) << "libfaketime is missing: tools/setup.sh installs faketime";
    ASSERT_TRUE(board.start(db, folder, extra, at_fake_time(when))) << board.error();
}

json today(board_process& board) {
    auto http = board.client();
    const reply r = get(http, "/api/daily");
    EXPECT_EQ(r.status, 200) << r.error << r.body;
    return r.j;
}

// A game of the seed as a native player starts it, --seed on the command
// line; keys after Enter and a step left make one game differ from another.
native_game day_game(long seed, const std::string& keys) {
    native_game g = play_native("300 tap Enter\n500 down Left\n530 up Left\n" + keys, 20000,
                                {"--seed", std::to_string(seed)});
    EXPECT_TRUE(g.ended) << g.log;
    return g;
}

reply send(board_process& board, const native_game& g, const std::string& name) {
    auto http = board.client();
    return post_record(http, name_query(name), g.record);
}

json day_table(board_process& board, const std::string& date) {
    auto http = board.client();
    const reply r = get(http, "/api/daily/" + date + "/top?n=100");
    EXPECT_EQ(r.status, 200) << r.error << r.body;
    return r.j;
}

// The names and scores a table lists, in its order.
std::vector<std::pair<std::string, long>> standings(const json& table) {
    std::vector<std::pair<std::string, long>> out;
    for (const auto& e : table) out.emplace_back(e.value("name", ""), e.value("score", -1L));
    return out;
}

// The day's game set in the board's file beforehand, as if drawn: a seed the
// test already has a game of.
void draw_in_file(const std::string& db, const std::string& date, long seed) {
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &file), SQLITE_OK);
    const std::string sql = "INSERT INTO days (date, seed) VALUES ('" + date + "', " + std::to_string(seed) + ")";
    EXPECT_EQ(sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(file);
    sqlite3_close(file);
}

bool listed_all_time(board_process& board, const std::string& name) {
    auto http = board.client();
    for (const auto& e : listing(http)) {
        if (e.value("name", "") == name) return true;
    }
    return false;
}

}  // namespace

TEST(BoardDaily, ASeedIsDrawnOnceADayKeptAcrossARestartAndDrawnAnewTheNextDay) {
    scratch_dir dir;
    const std::string db = dir.file("board.db");
    long seed = -1;
    {
        board_process board;
        ASSERT_NO_FATAL_FAILURE(start_at(board, db, dir.path(), "2027-01-05 12:00:00"));
        const json first = today(board);
        EXPECT_EQ(first.value("date", ""), "2027-01-05") << first;
        EXPECT_EQ(first.value("ends", ""), "2027-01-06T00:00:00Z") << first;
        seed = first.value("seed", -1L);
        EXPECT_GE(seed, 0) << first;
        EXPECT_LT(seed, kSeedsInADay) << first;
        EXPECT_EQ(today(board), first);

        auto http = board.client();
        const reply day = get(http, "/api/daily/2027-01-05");
        EXPECT_EQ(day.status, 200) << day.body;
        EXPECT_EQ(day.j, json({{"date", "2027-01-05"}, {"seed", seed}, {"ends", "2027-01-06T00:00:00Z"},
                               {"closed", false}}));
        // Days never drawn, days not begun (nobody may know them yet) and
        // dates that are none.
        for (const char* path : {"/api/daily/2027-01-04", "/api/daily/2027-01-04/top", "/api/daily/2027-01-06",
                                 "/api/daily/2027-02-30", "/api/daily/2027-1-05", "/api/daily/+027-01-05",
                                 "/api/daily/today"}) {
            EXPECT_EQ(get(http, path).status, 404) << path;
        }
        EXPECT_EQ(get(http, "/api/daily/2027-01-05/top?n=0").status, 400);
        EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    }
    {
        // Later that day, restarted: the same game. A board of another
        // database draws its own (the same by chance once in 8,640,000).
        board_process board, elsewhere;
        ASSERT_NO_FATAL_FAILURE(start_at(board, db, dir.path(), "2027-01-05 23:00:00"));
        ASSERT_NO_FATAL_FAILURE(start_at(elsewhere, dir.file("other.db"), dir.path(), "2027-01-05 23:00:00"));
        EXPECT_EQ(today(board).value("seed", -1L), seed);
        EXPECT_NE(today(elsewhere).value("seed", -1L), seed);
        EXPECT_EQ(board.stop(), 0) << board.stderr_text();
        EXPECT_EQ(elsewhere.stop(), 0) << elsewhere.stderr_text();
    }
    {
        // The next day, past the grace: a new game, and the last one listed, closed.
        board_process board;
        ASSERT_NO_FATAL_FAILURE(start_at(board, db, dir.path(), "2027-01-06 00:30:00"));
        const json next = today(board);
        EXPECT_EQ(next.value("date", ""), "2027-01-06") << next;
        EXPECT_EQ(next.value("ends", ""), "2027-01-07T00:00:00Z") << next;
        EXPECT_NE(next.value("seed", -1L), seed) << next;
        auto http = board.client();
        const reply past = get(http, "/api/daily/2027-01-05");
        EXPECT_EQ(past.j.value("seed", -1L), seed) << past.body;
        EXPECT_EQ(past.j.value("closed", false), true) << past.body;
        EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    }
}

TEST(BoardDaily, AGameOfTheDaysSeedArrivingWhileTheDayIsOpenCountsInItsTable) {
    scratch_dir dir;
    const std::string db = dir.file("board.db");
    // Half an hour's grace: a busy machine may take minutes between a board's
    // start and a record's arrival, never that.
    const std::vector<std::string> grace = {"--daily-grace", "1800"};
    board_process board;
    ASSERT_NO_FATAL_FAILURE(start_at(board, db, dir.path(), "2027-01-05 20:00:00", grace));
    const long seed = today(board).value("seed", -1L);
    ASSERT_GE(seed, 0);

    const native_game mine = day_game(seed, "540 tap Space\n");
    const native_game other_seed = day_game((seed + 1) % kSeedsInADay, "540 tap Space\n");
    // A day later is the same start: the game writes the seed it used.
    const native_game in_grace = day_game(seed + kSeedsInADay, "700 tap Space\n");
    const native_game too_late = day_game(seed, "520 tap Space\n");
    ASSERT_NE(record_until(mine.record, mine.end_tick), record_until(too_late.record, too_late.end_tick));
    ASSERT_NE(record_until(mine.record, mine.end_tick), record_until(in_grace.record, in_grace.end_tick));

    const reply sent = send(board, mine, "Mine");
    ASSERT_EQ(sent.status, 201) << sent.body;
    EXPECT_EQ(sent.j.value("score", -1L), mine.score);
    EXPECT_EQ(sent.j["daily"], json({{"date", "2027-01-05"}, {"place", 1}})) << sent.body;
    const reply other = send(board, other_seed, "Other");
    ASSERT_EQ(other.status, 201) << other.body;
    EXPECT_FALSE(other.j.contains("daily")) << other.body;
    // The same game again is the one entry, in the day's table once.
    const reply again = send(board, mine, "Again");
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.j["daily"], json({{"date", "2027-01-05"}, {"place", 1}, {"existing", true}})) << again.body;

    const json table = day_table(board, "2027-01-05");
    ASSERT_EQ(table.size(), 1u) << table;
    EXPECT_EQ(table[0].value("name", ""), "Mine");
    EXPECT_EQ(table[0].value("score", -1L), mine.score);
    EXPECT_EQ(table[0].value("rounds", -1L), mine.rounds);
    EXPECT_EQ(table[0].value("id", -1LL), sent.j.value("id", -2LL));
    {
        auto http = board.client();
        const std::string counts = get(http, "/metrics").body;
        EXPECT_NE(counts.find("bramblejack_board_daily_entries_total{outcome=\"counted\"} 1\n"), std::string::npos)
            << counts;
    }
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
    EXPECT_NE(board.stderr_text().find("\"daily\":{\"date\":\"2027-01-05\",\"place\":1}"), std::string::npos);

    // Past midnight, within the grace: still the day's, while the next one
    // is open too. Its game is one already listed all-time, played before
    // the day began: sent again now, it joins the day's table.
    const long next_seed = (seed + 1) % kSeedsInADay;
    ASSERT_NO_FATAL_FAILURE(draw_in_file(db, "2027-01-06", next_seed));
    ASSERT_NO_FATAL_FAILURE(start_at(board, db, dir.path(), "2027-01-06 00:00:05", grace));
    EXPECT_EQ(today(board), json({{"date", "2027-01-06"}, {"seed", next_seed}, {"ends", "2027-01-07T00:00:00Z"}}));
    const reply joined = send(board, other_seed, "Joined");
    EXPECT_EQ(joined.status, 200) << joined.body;
    EXPECT_EQ(joined.j.value("name", ""), "Other") << joined.body;
    EXPECT_EQ(joined.j["daily"], json({{"date", "2027-01-06"}, {"place", 1}})) << joined.body;
    EXPECT_EQ(standings(day_table(board, "2027-01-06")), (std::vector<std::pair<std::string, long>>{
                                                             {"Other", other_seed.score}}));
    const reply late = send(board, in_grace, "Grace");
    ASSERT_EQ(late.status, 201) << late.body;
    EXPECT_EQ(late.j["daily"].value("date", ""), "2027-01-05") << late.body;
    std::vector<std::pair<std::string, long>> expected = {{"Mine", mine.score}, {"Grace", in_grace.score}};
    if (in_grace.score > mine.score) std::swap(expected[0], expected[1]);
    const json table_at_close = day_table(board, "2027-01-05");
    EXPECT_EQ(standings(table_at_close), expected) << table_at_close;
    EXPECT_EQ(late.j["daily"].value("place", 0L), expected[0].first == "Grace" ? 1L : 2L) << late.body;
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();

    // Past the grace: all-time only, with the reason; the closed table stays.
    ASSERT_NO_FATAL_FAILURE(start_at(board, db, dir.path(), "2027-01-06 00:31:00", grace));
    const reply closed = send(board, too_late, "Late");
    ASSERT_EQ(closed.status, 201) << closed.body;
    EXPECT_EQ(closed.j.value("score", -1L), too_late.score);
    EXPECT_EQ(closed.j["daily"].value("date", ""), "2027-01-05") << closed.body;
    const std::string why = closed.j["daily"].value("refused", "");
    EXPECT_NE(why.find("closed at 2027-01-06T00:30:00Z"), std::string::npos) << closed.body;
    EXPECT_FALSE(closed.j["daily"].contains("place")) << closed.body;
    EXPECT_TRUE(listed_all_time(board, "Late"));
    // Sent again now, a game that arrived in time is still in its table.
    const reply resent = send(board, mine, "Resent");
    EXPECT_EQ(resent.j["daily"].value("place", 0L), expected[0].first == "Mine" ? 1L : 2L) << resent.body;
    EXPECT_EQ(day_table(board, "2027-01-05"), table_at_close);
    {
        auto http = board.client();
        EXPECT_EQ(get(http, "/api/daily/2027-01-05").j.value("closed", false), true);
        const std::string counts = get(http, "/metrics").body;
        EXPECT_NE(counts.find("bramblejack_board_daily_entries_total{outcome=\"refused\"} 1\n"), std::string::npos)
            << counts;
    }
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}

TEST(BoardDaily, AGraceOfAnHourOrMoreIsRefused) {
    scratch_dir dir;
    for (const char* grace : {"3600", "86400", "-1", "ten"}) {
        const std::string out = dir.file(std::string("out-") + grace);
        EXPECT_EQ(run_program({BOARD_BINARY, "--daily-grace", grace, "--help"}, out), 2) << grace;
        EXPECT_NE(read_file(out).find("--daily-grace needs a number from 0 to 3599"), std::string::npos)
            << read_file(out);
    }
}
