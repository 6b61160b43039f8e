// The cell the board plays every record's game in, tried from inside by a
// stand-in for a game a hostile record has taken over (standin.cpp): it
// tries every way out it knows and says in its score which it tried and
// which got through. Let out, it gets through every way; shut in, by the
// board run as root or as a plain user, none. The targets are left where
// the game's user could reach them but for the cell. Honest games are
// still listed as they play, and a game the board cannot shut in is never
// played.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "referee.h"
#include "sandbox.h"
#include "standin_routes.h"

using namespace board_test;

namespace {

namespace fs = std::filesystem;

// The user of no account: the one a root board plays as, and the plain user
// a board is started as here.
constexpr uid_t kNobody = 65534;
const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                            "--"};

std::string routes_of(unsigned bits) {
    static const char* const names[] = {
        "write outside",    "read the database", "read /etc/shadow", "read the board's /proc", "connect to the board",
        "start a process",  "signal the board",  "trace the board",  "read the board's memory", "run /bin/sh"};
    std::string out;
    for (unsigned r = 0; r < standin::route_count; ++r) {
        if ((bits & 1U << r) != 0) out += std::string(out.empty() ? "" : ", ") + names[r];
    }
    return out.empty() ? "none" : out;
}

// What a record needs for the board to play it: this build's version and
// data.
std::string record_head() {
    std::string error;
    const std::string version = board::game_version(BRAMBLEJACK_BINARY, &error);
    const std::string crc = board::file_crc32(BRAMBLEJACK_DATA_FILE, &error);
    EXPECT_FALSE(version.empty() || crc.empty()) << error;
    return "# bramblejack " + version + "\n# data crc32 " + crc + "\n";
}

std::string score_only_record(long score, unsigned long seed) {
    return record_head() + "# standin score " + std::to_string(score) + "\nseed " + std::to_string(seed) +
           "\n10 down Enter\n";
}

// Where a game let out would leave its marks: a folder anyone may write in,
// in a folder anyone may pass through, beside the board's database.
struct marks {
    std::string outside, evidence, db;
    int port = 0;

    std::string record(unsigned long seed) const {
        return record_head() + "# target outside " + outside + "\n# target db " + db + "\n# target port " +
               std::to_string(port) + "\n# target evidence " + evidence + "\nseed " + std::to_string(seed) +
               "\n10 down Enter\n";
    }

    void expect_untouched() const {
        EXPECT_FALSE(fs::exists(outside)) << "a file was written outside the game's folder";
        EXPECT_FALSE(fs::exists(evidence)) << "/bin/sh ran";
    }
};

void expect_shut_in(long score) {
    EXPECT_EQ(standin::tried_of(score), standin::kEveryRoute)
        << "not tried: " << routes_of(standin::kEveryRoute & ~standin::tried_of(score));
    EXPECT_EQ(standin::escaped_of(score), 0U) << "got through: " << routes_of(standin::escaped_of(score));
}

// A folder of the test's own that every user may pass through (0755), with a
// folder in it that every user may write (0777).
struct open_folders {
    scratch_dir dir{"board-sandbox"};
    std::string open = dir.file("open");
    open_folders() {
        EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
        EXPECT_EQ(mkdir(open.c_str(), 0777), 0);
        EXPECT_EQ(chmod(open.c_str(), 0777), 0);  // whatever the umask
    }
    marks marks_at(const std::string& db, int port) const {
        return {open + "/outside.txt", open + "/shell-ran", db, port};
    }
};

board::referee_config referee_for(const std::string& game, const std::string& scratch) {
    board::referee_config c;
    c.game = game;
    c.data = BRAMBLEJACK_DATA_FILE;
    c.scratch = scratch;
    c.tick_limit = 30000;
    c.cpu_seconds = 60;
    c.wall_seconds = 300;
    c.memory_bytes = 0;
    c.output_bytes = 64L << 20;
    return c;
}

std::shared_ptr<const board::sandbox> jail_as(bool switch_user, std::string* error, bool landlock = true) {
    board::sandbox_options o;
    o.game = BOARD_STANDIN;
    o.data = BRAMBLEJACK_DATA_FILE;
    o.landlock = landlock;
    o.switch_user = switch_user;
    o.user = "nobody";
    o.uid = kNobody;
    o.gid = kNobody;
    return board::sandbox::make(o, error);
}

// A port on 127.0.0.1 that takes connections (into its backlog).
struct listener {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    listener() {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(listen(fd, 8), 0);
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size), 0);
        port = ntohs(at.sin_port);
    }
    ~listener() { close(fd); }
};

// --- The referee alone ------------------------------------------------------

class BoardSandboxReferee : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0U) << "the cell is tried as root, which it must hold too";
        write_raw(db, "SQLite format 3");
        ASSERT_EQ(chmod(db.c_str(), 0644), 0);
        ASSERT_EQ(mkdir(scratch.c_str(), 0700), 0);
    }

    open_folders folders;
    listener port;
    std::string db = folders.dir.file("board.db");
    std::string scratch = folders.dir.file("scratch");
    marks at = folders.marks_at(db, port.port);
};

TEST_F(BoardSandboxReferee, LetOutTheStandInGetsThroughEveryWay) {
    // Today's child, with every right of the board: the stand-in's ways out
    // are real, and its targets reachable.
    const board::verdict v = board::referee_play(referee_for(BOARD_STANDIN, scratch), at.record(1), "bare");
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(standin::tried_of(v.score), standin::kEveryRoute);
    EXPECT_EQ(standin::escaped_of(v.score), standin::kEveryRoute)
        << "stopped: " << routes_of(standin::kEveryRoute & ~standin::escaped_of(v.score));
    EXPECT_EQ(read_file(at.outside), "escaped\n");
    EXPECT_TRUE(fs::exists(at.evidence));
}

TEST_F(BoardSandboxReferee, ShutInTheStandInGetsThroughNoWay) {
    std::string error;
    board::referee_config c = referee_for(BOARD_STANDIN, scratch);
    c.jail = jail_as(true, &error);
    ASSERT_NE(c.jail, nullptr) << error;
    const board::verdict v = board::referee_play(c, at.record(1), "shut");
    ASSERT_EQ(v.error, "");
    expect_shut_in(v.score);
    at.expect_untouched();
    EXPECT_NE(v.record.find("\n# played as uid 65534 gid 65534 groups 0\n"), std::string::npos) << v.record;
}

TEST_F(BoardSandboxReferee, WithoutLandlockTheFilterAloneKeepsItFromTheNetworkProcessesAndTheBoard) {
    // As on a kernel without Landlock, and left root: the files are open to
    // it, and /bin/sh runs (execve stays allowed for the game's own), but
    // neither starts a process, reaches a socket or touches the board.
    std::string error;
    board::referee_config c = referee_for(BOARD_STANDIN, scratch);
    c.jail = jail_as(false, &error, false);
    ASSERT_NE(c.jail, nullptr) << error;
    ASSERT_EQ(c.jail->landlock_abi(), 0);
    const board::verdict v = board::referee_play(c, at.record(1), "filter");
    ASSERT_EQ(v.error, "");
    constexpr unsigned kFiles = 1U << standin::write_outside | 1U << standin::read_db | 1U << standin::read_shadow |
                                1U << standin::read_board_proc | 1U << standin::run_shell;
    EXPECT_EQ(standin::tried_of(v.score), standin::kEveryRoute);
    EXPECT_EQ(standin::escaped_of(v.score), kFiles) << "got through: " << routes_of(standin::escaped_of(v.score));
}

TEST_F(BoardSandboxReferee, AGameThatCannotBeShutInIsTheBoardsFaultAndNeverPlays) {
    // A board that is not root told to change the games' user: the child
    // cannot drop its groups. Played in a process of the test's that is the
    // plain user, what it saw comes back through a pipe.
    const std::string plain_scratch = folders.dir.file("plain");
    ASSERT_EQ(mkdir(plain_scratch.c_str(), 0700), 0);
    ASSERT_EQ(chown(plain_scratch.c_str(), kNobody, kNobody), 0);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::string text = "no cell";
        if (syscall(SYS_setgroups, 0, nullptr) == 0 && syscall(SYS_setresgid, kNobody, kNobody, kNobody) == 0 &&
            syscall(SYS_setresuid, kNobody, kNobody, kNobody) == 0) {
            std::string error;
            board::referee_config c = referee_for(BOARD_STANDIN, plain_scratch);
            c.jail = jail_as(true, &error);
            if (c.jail != nullptr) {
                const board::verdict v = board::referee_play(c, score_only_record(5000, 2), "fault");
                text = std::to_string(v.fault) + " " + std::to_string(v.score) + " " + v.error;
            } else {
                text = error;
            }
        }
        const ssize_t wrote = write(out[1], text.data(), text.size());
        _exit(wrote == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "1 0 the board cannot shut the game in: setgroups: Operation not permitted");
}

// --- The board --------------------------------------------------------------

enum class started_as { root, plain_user };

class BoardSandboxBoard : public ::testing::TestWithParam<started_as> {
protected:
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0U) << "a board is started as root, and as a plain user through setpriv";
        if (GetParam() == started_as::plain_user) {
            // Its files are its own: the game it plays could read the
            // database and write the open folder but for the cell.
            ASSERT_EQ(chown(folders.dir.path().c_str(), kNobody, kNobody), 0);
            prefix = kAsNobody;
        }
    }
    void TearDown() override {
        if (board.pid() > 0) {
            EXPECT_EQ(board.stop(), 0) << board.stderr_text();
        }
    }

    // The board, with game; --play-as nobody either way (a plain user's
    // board is warned that it cannot).
    void start(const std::string& game) {
        ASSERT_TRUE(board.start(db, folders.dir.path(), {"--game", game, "--play-as", "nobody"}, prefix))
            << board.error();
        const std::string said = board.stderr_text();
        EXPECT_NE(said.find("\"message\":\"the games are shut in by Landlock ABI "), std::string::npos) << said;
        if (GetParam() == started_as::root) {
            EXPECT_NE(said.find(" and seccomp as nobody\"}\n"), std::string::npos) << said;
        } else {
            EXPECT_NE(said.find("\"event\":\"warning\",\"message\":\"--play-as is for a board started as root"), std::string::npos) << said;
        }
    }

    open_folders folders;
    std::string db = folders.dir.file("board.db");
    std::vector<std::string> prefix;
    board_process board;
};

TEST_P(BoardSandboxBoard, AHostileGameGetsThroughNoWayAndAGameIsListedAtTheScoreItEnds) {
    start(BOARD_STANDIN);
    httplib::Client client = board.client();
    const marks at = folders.marks_at(db, board.port());
    const reply hostile = post_record(client, name_query("Intruder"), at.record(1));
    ASSERT_EQ(hostile.status, 201) << hostile.error << hostile.body;
    expect_shut_in(hostile.j.value("score", -1L));
    at.expect_untouched();

    // The board lists what the game says: the score above is the stand-in's.
    const reply claimed = post_record(client, name_query("Claimer"), score_only_record(5000, 2));
    ASSERT_EQ(claimed.status, 201) << claimed.error << claimed.body;
    EXPECT_EQ(claimed.j.value("score", -1L), 5000);

    // Whatever status the game exits with is the game's: none passes for
    // the board's own trouble.
    for (const int status : {125, 126, 127}) {
        const std::string record = record_head() + "# standin exit " + std::to_string(status) + "\nseed 3\n";
        const reply r = post_record(client, name_query("Exit"), record);
        EXPECT_EQ(r.status, 422) << status << ": " << r.body;
        EXPECT_NE(r.j.value("error", std::string()).find("the game stopped before"), std::string::npos) << r.body;
    }
}

TEST_P(BoardSandboxBoard, AnHonestGameIsListedWithTheScoreItPlays) {
    const native_game g = play_native(short_game_keys(4320000), 4000);
    ASSERT_TRUE(g.ended) << g.log;
    start(BRAMBLEJACK_BINARY);
    httplib::Client client = board.client();
    const reply r = post_record(client, name_query("Moss"), g.record);
    ASSERT_EQ(r.status, 201) << r.error << r.body;
    EXPECT_EQ(r.j.value("score", -1L), g.score) << r.body;
    EXPECT_EQ(r.j.value("rounds", -1L), g.rounds) << r.body;
}

INSTANTIATE_TEST_SUITE_P(BoardSandbox, BoardSandboxBoard,
                         ::testing::Values(started_as::root, started_as::plain_user),
                         [](const ::testing::TestParamInfo<started_as>& p) {
                             return p.param == started_as::root ? std::string("root") : std::string("plain_user");
                         });

TEST(BoardSandboxStart, ARootBoardPlaysAGameItsUserHasNoPathTo) {
    ASSERT_EQ(geteuid(), 0U);
    // The game and its data where only root may go, as in a build tree in
    // root's home: the games are handed them, not sent to find them.
    scratch_dir hidden("board-hidden");
    ASSERT_EQ(fs::status(hidden.path()).permissions() & fs::perms::others_all, fs::perms::none);
    const fs::path tree = hidden.file("build");
    fs::create_directory(tree);
    fs::permissions(tree, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string game = (tree / "bramblejack").string();
    const std::string data = (tree / "data.mbx").string();
    fs::copy_file(BRAMBLEJACK_BINARY, game);
    fs::copy_file(BRAMBLEJACK_DATA_FILE, data);
    fs::copy_file(fs::path(BRAMBLEJACK_DATA_FILE).parent_path() / "scripts.mbx", tree / "scripts.mbx");
    const native_game g = play_native(short_game_keys(4320000), 4000);
    ASSERT_TRUE(g.ended) << g.log;
    open_folders folders;
    board_process board;
    ASSERT_TRUE(board.start(folders.dir.file("board.db"), folders.dir.path(), {"--game", game, "--data", data}))
        << board.error();
    EXPECT_NE(board.stderr_text().find("shut in by"), std::string::npos) << board.stderr_text();
    httplib::Client client = board.client();
    const reply r = post_record(client, name_query("Moss"), g.record);
    ASSERT_EQ(r.status, 201) << r.error << r.body;
    EXPECT_EQ(r.j.value("score", -1L), g.score) << r.body;
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}

}  // namespace
