// What the board's tests share: scratch folders, the native game that makes
// and checks records, a real bramblejack-board on a port of its own, and
// plain looks at its SQLite file.
#pragma once

#include <sys/types.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/run_game.h"

namespace board_test {

using json = nlohmann::json;

// A folder of the test's own in TMPDIR (or /tmp), removed with all it holds.
class scratch_dir {
public:
    explicit scratch_dir(const std::string& prefix = "board-test");
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};


// Runs a program and waits for it; its output goes to out_file (stdout and
// stderr both). Returns the exit status, or -1 when it did not exit.
int run_program(const std::vector<std::string>& argv, const std::string& out_file,
                const std::vector<std::string>& env = {});

// What the native game did with an input script, played headless.
struct native_game {
    int status = -1;
    std::string record;  // its --record
    std::string log;     // its --log
    // The player's game in the log: the first game_end that is not the
    // title's demo, and the rooms started afresh since the last demo.
    bool ended = false;
    long score = 0;
    long rounds = 0;
    bool finished = false;
    bool practice = false;
    long end_tick = 0;
};

// Plays input (an input script's text) for frames ticks, with the game's
// options args besides.
native_game play_native(const std::string& input, long frames, const std::vector<std::string>& args = {});
// Reads the player's game out of an event log (fills the fields above).
void read_players_game(const std::string& log, native_game* g);

// The record made by playing the brief game most tests start from: Enter,
// a step left and a shot, then nobody at the keys; the seed varies it.
std::string short_game_keys(unsigned long seed);

// A record as the board keeps it: the lines of the game's own record up to
// and including end_tick, without the comment saying where the run stopped.
std::string record_until(const std::string& record, long end_tick);
// An event log up to and including the first line of that event.
std::string log_until(const std::string& log, const std::string& event);

// One line of text replaced by another; the test fails if it is not there.
std::string replace_line(const std::string& text, const std::string& line, const std::string& with);

// A real board: bramblejack-board on 127.0.0.1, port 0, with the game and
// data of this build.
class board_process {
public:
    board_process() = default;
    ~board_process();
    board_process(const board_process&) = delete;
    board_process& operator=(const board_process&) = delete;

    // Starts it on db (an SQLite file or a postgresql:// URL) with its
    // scratch and its stderr in folder, and waits for the line on stdout that
    // names its address. False, with error(), if it never says it. prefix
    // runs it through another program (setpriv, to start it as another user).
    bool start(const std::string& db, const std::string& folder, const std::vector<std::string>& extra = {},
               const std::vector<std::string>& prefix = {});
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string stderr_text() const;

    // A client for it; the read timeout is long, the board plays the game
    // before it answers, on a machine that may be busy.
    httplib::Client client() const;

    bool running();
    void kill_now();  // SIGKILL, and reaped
    int stop();       // SIGTERM, waited for (killed after two minutes); exit status

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
    std::string err_file_;
};

// A prefix for board_process::start that runs the board on a clock moved to
// when ("2027-01-05 23:58:00", UTC) by Debian's libfaketime, going on from
// there: the board's own timeouts run on the steady clock, left true. The
// games it plays start with an environment of their own, without it.
std::vector<std::string> at_fake_time(const std::string& when);
// Whether libfaketime is there to move a board's clock.
bool fake_time_installed();

// An HTTP answer, its body read as JSON when it is.
struct reply {
    int status = 0;  // 0: no answer (the error says why)
    std::string error;
    std::string content_type;
    std::string body;
    json j;  // discarded when the body is not JSON
};
reply to_reply(const httplib::Result& r);
reply post_record(httplib::Client& c, const std::string& query, const std::string& record);
// "?name=..." with the name's bytes escaped as a URL's query needs.
std::string name_query(const std::string& name);
reply get(httplib::Client& c, const std::string& path);

// An answer read off the socket as it came.
struct raw_answer {
    int status = 0;     // of the first answer
    std::string head;   // its head
    std::string body;   // and what followed it
    std::string all;    // every byte the board sent
    std::string error;  // why there is no answer
};
// A socket connected to the board on 127.0.0.1 from the address from (any
// of 127.0.0.0/8), or -1.
int raw_connect(int port, const std::string& from = "127.0.0.1");
// Sends request as it is and reads the answer, while still sending: the
// board may answer (and close) before a large body is all sent. With
// until_closed, reads until the board closes (or a minute has passed).
raw_answer raw_exchange(int port, const std::string& request, const std::string& from = "127.0.0.1",
                        bool until_closed = false);

// GET /api/top?n=1000: the whole table as the board lists it.
json listing(httplib::Client& c);

// Many honest games that differ, for loads: each with a name of its own
// ("Game000" on), so that an entry says whose it is, and the figures the
// native game gives it.
struct varied_game {
    std::string name;
    std::string record;
    long score = -1;  // -1: no game ended natively
    long rounds = 0;
    long end_tick = 0;
};
// The first n of them, played natively on every core (once a process).
const std::vector<varied_game>& varied_games(int n);
// Fails the test unless every one ended and their scores differ enough to
// tell one entry from another.
void check_varied_games(const std::vector<varied_game>& games);

// A POST of the game under its name, tried again shortly while the board
// says it is busy (503), for up to five minutes.
reply send_game(httplib::Client& c, const varied_game& g);

// The table as listed is these games, each once with its game's figures,
// in places 1, 2, ... by score and then by id.
void expect_listed_once(const json& table, const std::vector<varied_game>& games);

// The board's SQLite file, read with SQLite itself: every row, all columns,
// in id order, as text; and PRAGMA integrity_check's answer.
std::string table_dump(const std::string& db_file);
std::string integrity_check(const std::string& db_file);
// Rows whose game (hash) is in the table more than once.
long duplicate_hashes(const std::string& db_file);

}  // namespace board_test
