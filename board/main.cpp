// bramblejack-board: the shared top ten. Every entry is the game the board
// itself played from the record it was sent.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "journal.h"
#include "referee.h"
#include "sandbox.h"
#include "scratch.h"
#include "server.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

// The defaults are typed out here and set again in the code, so the two change together. The tick
// limit, for one, is 504000 because 2 hours * 3600 seconds * 70 ticks make that many.
constexpr const char* kUsage =
    "Usage: bramblejack-board [options]\n"
    "  --host ADDRESS      listen here (default 127.0.0.1)\n"
    "  --port N            and on this port (default 8470; 0: any free one)\n"
    "  --db FILE|URL       an SQLite file (default: board.db in the player's data folder)\n"
    "                      or postgresql://... for a table several boards share\n"
    "  --game PATH         the game that plays the records (default: the one beside\n"
    "                      this program, then the installed one)\n"
    "  --data FILE         its data archive (default: data.mbx beside the game, then\n"
    "                      the installed one)\n"
    "  --workers N         records played at once (default: one a core)\n"
    "  --queue N           records waiting to be played; more are told to come back (default 32)\n"
    "  --tick-limit N      the longest record taken, in ticks of 70 a second (default 504000: 2 hours)\n"
    "  --cpu-limit S       CPU seconds a record may take (default 60)\n"
    "  --memory-limit MB   address space a record may use (default 512; 0: no limit)\n"
    "  --read-timeout S    seconds a client may take to send a request, as a whole (default 5;\n"
    "                      a record's body gets a second more for every 16 KB)\n"
    "  --connections N     connections open at once from one address (default 16)\n"
    "  --client-records N  records one address may have waiting or playing (default 2)\n"
    "  --client-rate N     records one address may send a minute (default 10)\n"
    "  --client-burst N    and at once after a quiet while (default 5)\n"
    "  --client-daily N    new entries one address may add in a UTC day (default 100)\n"
    "  --daily-grace S     seconds after midnight UTC that today's game still takes records,\n"
    "                      for games being played as the day ended (default 600; under an hour)\n"
    "  --trust-proxy CIDR  requests from these addresses come through a proxy of ours: the\n"
    "                      client is the address its X-Forwarded-For names (repeatable)\n"
    "  --metrics-from CIDR GET /metrics is answered to these peers, never through a proxy\n"
    "                      (repeatable; default 127.0.0.0/8 and ::1; none: to no one)\n"
    "  --scratch DIR       where the games are played (default: bramblejack-board in\n"
    "                      $XDG_CACHE_HOME or ~/.cache); left behind by a board that was\n"
    "                      killed, they are removed by the next\n"
    "  --allow-origin O    a web page from origin O may use the API (repeatable; * for any)\n"
    "  --site DIR          serve the files of DIR at / as well (the browser page)\n"
    "  --play-as USER      the user a board started as root plays the records as (default nobody)\n"
    "  --allow-read PATH   the games may read beneath PATH too, for libraries kept in odd places\n"
    "                      (repeatable)\n"
    "  --backup-to COPY    copy the SQLite --db, live, to COPY and exit\n"
    "  --help\n";

// Status 2 tells a setup the operator has to change from the 1 of other failures. std::exit runs
// no destructor of main's locals, so the calls all come before the scratch area and the store are
// made.
[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "bramblejack-board: %s (try --help)\n", message.c_str());
    std::exit(2);
}

// Takes the whole text or nothing: strtol stops at the first character it cannot use, so "80x"
// leaves end at the x and is refused, and an empty text is caught by its first byte. Both ends of
// the range are allowed: for --port, 0 and 65535 pass and 65536 does not.
long number(const char* option, const char* text, long first, long last) {
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an old value left there would
    // refuse a good number.
    errno = 0;
    const long v = text != nullptr ? std::strtol(text, &end, 10) : 0;
    if (text == nullptr || *text == '\0' || *end != '\0' || errno != 0 || v < first || v > last) {
        usage_error(std::string(option) + " needs a number from " + std::to_string(first) + " to " +
                    std::to_string(last));
    }
    return v;
}

// The kernel's link names the running program whatever the working directory or PATH, so the game
// beside it is found from anywhere. Where the link cannot be read, the working directory stands
// in.
fs::path own_folder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

// The order of the candidates is the order of preference. A path that cannot be examined counts as
// absent, since the error_code form does not throw, and "" tells the caller that none was found.
std::string first_existing(std::initializer_list<fs::path> candidates) {
    for (const auto& p : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return fs::absolute(p, ec).string();
    }
    return "";
}

// Makes the folder as well as naming it, so main calls this only when no --db was given.
std::string default_db() {
    fs::path folder;
    // A relative XDG_DATA_HOME is ignored, as the XDG specification asks, and HOME decides
    // instead: with HOME=/home/user the file is /home/user/.local/share/bramblejack/board.db.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        folder = fs::path(xdg) / "bramblejack";
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = fs::path(home) / ".local/share/bramblejack";
    } else {
        folder = ".";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    return (folder / "board.db").string();
}

// The cell every game plays in, tried once as the games will have it; a
// board that cannot shut them in does not start.
std::shared_ptr<const board::sandbox> shut_in(const std::string& game, const std::string& data,
                                              const std::string& play_as, const std::vector<std::string>& read) {
    // Works out whom the games run as, builds the jail from that, and tries it before anyone can
    // send a record. A jail that cannot be made or fails its trial ends the program, so the
    // pointer returned is never null.
    board::sandbox_options o;
    o.game = fs::absolute(game).string();
    o.data = data;
    o.allow_read = read;
    // The effective user decides whether --play-as counts: started as anyone but root, the board
    // warns and plays the records as itself.
    if (geteuid() == 0) {
        o.user = play_as.empty() ? "nobody" : play_as;
        // getpwnam returns storage that a later call may overwrite, so the two ids are copied out
        // at once and the pointer is not kept.
        const passwd* pw = getpwnam(o.user.c_str());
        if (pw == nullptr) usage_error("--play-as: there is no user " + o.user);
        // The id is compared, not the name, so a second account with id 0 is refused too.
        if (pw->pw_uid == 0) usage_error("--play-as " + o.user + " is root: the games would have every right");
        o.switch_user = true;
        o.uid = pw->pw_uid;
        o.gid = pw->pw_gid;
    } else if (!play_as.empty()) {
        board::journal::write("warning", {{"message", "--play-as is for a board started as root: the games "
                                                      "play as this board's own user"}});
    }
    std::string error;
    auto jail = board::sandbox::make(o, &error);
    if (jail == nullptr) {
        board::journal::write("error", {{"message", "cannot shut the games in: " + error}});
        std::exit(1);
    }
    const std::string who = o.switch_user ? " as " + o.user : "";
    // ABI 0 means no Landlock; that costs a warning but not the start, as seccomp and, under root,
    // the change of user still hold the games.
    if (jail->landlock_abi() == 0) {
        board::journal::write("warning", {{"message", "this kernel has no Landlock: " + jail->landlock_missing() +
                                                          "; the games are held by seccomp" +
                                                          (o.switch_user ? " and their user" : "") + " alone"}});
    } else {
        board::journal::write("sandbox", {{"message", "the games are shut in by Landlock ABI " +
                                                          std::to_string(jail->landlock_abi()) + " and seccomp" +
                                                          who}});
    }
    // Building the jail does not show that the game can run in it, so this trial comes before the
    // board starts; an empty string means it passed.
    if (const std::string why = jail->check(); !why.empty()) {
        board::journal::write("error", {{"message", "the game cannot play shut in" + who + ": " + why}});
        std::exit(1);
    }
    return jail;
}

}  // namespace

// The order is the options, then --backup-to, which returns before any game is looked for, then
// the game and its data, the jail, the scratch folder, the signals, and last the store and the
// server. A step that fails ends the program with a message and a non-zero status, so a board that
// listens has passed them all.
int main(int argc, char** argv) {
    // Started with a standard stream closed, the first pipe would take its
    // number, and a child's stdin or stderr would land on the game's log.
    for (int fd = 0; fd <= 2; ++fd) {
        // open gives the lowest free number and the loop goes upward, so the new descriptor is fd
        // itself: with only 1 closed, 0 is passed over and /dev/null becomes 1.
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
    }
    board::server_config c;
    std::string db_where, game, data, scratch_root;
    long memory_mb = 512, cpu = 60;
    std::string play_as;
    std::vector<std::string> allow_read;
    std::string backup_to;
    bool metrics_named = false;
    c.workers = std::max(1u, std::thread::hardware_concurrency());
    c.queue = 32;
    c.referee.tick_limit = 504000;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Steps i onto the value, so that the loop's own ++i then passes to the next option.
        // Whatever follows is taken, even if it starts with dashes: "--db --port" names a file
        // called --port.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(std::string(a) + " needs a value");
            return argv[++i];
        };
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(a, "--host") == 0) {
            c.host = value();
        } else if (std::strcmp(a, "--port") == 0) {
            c.port = static_cast<int>(number(a, value(), 0, 65535));
        } else if (std::strcmp(a, "--db") == 0) {
            db_where = value();
        } else if (std::strcmp(a, "--game") == 0) {
            game = value();
        } else if (std::strcmp(a, "--data") == 0) {
            data = value();
        } else if (std::strcmp(a, "--workers") == 0) {
            c.workers = number(a, value(), 1, 256);
        } else if (std::strcmp(a, "--queue") == 0) {
            c.queue = number(a, value(), 0, 4096);
        } else if (std::strcmp(a, "--tick-limit") == 0) {
            c.referee.tick_limit = number(a, value(), 1, 70L * 3600 * 24);
        } else if (std::strcmp(a, "--cpu-limit") == 0) {
            cpu = number(a, value(), 1, 3600);
        } else if (std::strcmp(a, "--memory-limit") == 0) {
            memory_mb = number(a, value(), 0, 1L << 20);
        } else if (std::strcmp(a, "--read-timeout") == 0) {
            c.read_timeout = number(a, value(), 1, 300);
        } else if (std::strcmp(a, "--connections") == 0) {
            c.connections_per_address = number(a, value(), 1, 65536);
        } else if (std::strcmp(a, "--client-records") == 0) {
            c.per_client.in_flight = number(a, value(), 1, 4096);
        } else if (std::strcmp(a, "--client-rate") == 0) {
            c.per_client.per_minute = number(a, value(), 1, 1000000);
        } else if (std::strcmp(a, "--client-burst") == 0) {
            c.per_client.burst = number(a, value(), 1, 1000000);
        } else if (std::strcmp(a, "--client-daily") == 0) {
            c.per_client.entries_per_day = number(a, value(), 1, 100000000);
        } else if (std::strcmp(a, "--daily-grace") == 0) {
            // Longer, a day's table would stay open into the next day's.
            c.daily_grace = number(a, value(), 0, 3599);
        } else if (std::strcmp(a, "--trust-proxy") == 0) {
            const char* net = value();
            board::cidr parsed;
            if (!board::parse_cidr(net, &parsed)) usage_error(std::string("--trust-proxy ") + net + " is not an address or network");
            c.trust_proxy.push_back(parsed);
        } else if (std::strcmp(a, "--metrics-from") == 0) {
            const char* net = value();
            metrics_named = true;
            board::cidr parsed;
            // Adds nothing but leaves metrics_named set, so the loopback defaults stay out.
            // Networks named by other --metrics-from options still count.
            if (std::strcmp(net, "none") == 0) continue;
            if (!board::parse_cidr(net, &parsed)) usage_error(std::string("--metrics-from ") + net + " is not an address or network");
            c.metrics_from.push_back(parsed);
        } else if (std::strcmp(a, "--backup-to") == 0) {
            backup_to = value();
        } else if (std::strcmp(a, "--scratch") == 0) {
            scratch_root = value();
        } else if (std::strcmp(a, "--allow-origin") == 0) {
            c.allow_origins.emplace_back(value());
        } else if (std::strcmp(a, "--play-as") == 0) {
            play_as = value();
        } else if (std::strcmp(a, "--allow-read") == 0) {
            allow_read.emplace_back(value());
        } else if (std::strcmp(a, "--site") == 0) {
            c.site = value();
        } else {
            usage_error(std::string("unknown option ") + a);
        }
    }

    if (!backup_to.empty()) {
        // A copy needs no game: it is the database's alone.
        if (db_where.empty()) usage_error("--backup-to needs the --db to copy");
        if (db_where.rfind("postgresql://", 0) == 0 || db_where.rfind("postgres://", 0) == 0) {
            usage_error("--backup-to copies an SQLite file; back up PostgreSQL with pg_dump");
        }
        const auto start = std::chrono::steady_clock::now();
        try {
            const long long entries = board::backup_sqlite(db_where, backup_to);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            board::journal::write("backup", {{"db", db_where}, {"copy", backup_to}, {"entries", entries},
                                             {"ms", static_cast<long>(ms)}});
            return 0;
        } catch (const board::store_error& e) {
            board::journal::write("error", {{"message", std::string("backup failed: ") + e.what()}});
            return 1;
        }
    }
    if (!metrics_named) {
        // The host's own, by default: metrics tell a stranger what the board is doing.
        for (const char* net : {"127.0.0.0/8", "::1"}) {
            board::cidr parsed;
            board::parse_cidr(net, &parsed);
            c.metrics_from.push_back(parsed);
        }
    }

    const fs::path here = own_folder();
    if (game.empty()) game = first_existing({here / "bramblejack", "/usr/games/bramblejack"});
    if (game.empty()) usage_error("no game found beside this program or installed: name it with --game");
    if (data.empty()) {
        // Looks beside the game first, so --game /opt/bj/bramblejack alone finds /opt/bj/data.mbx
        // before the archive beside this program.
        data = first_existing({fs::path(game).parent_path() / "data.mbx", here / "data.mbx",
                               "/usr/share/games/bramblejack/data.mbx"});
    }
    if (data.empty()) usage_error("no data.mbx found beside the game or installed: name it with --data");
    std::string error;
    // An empty version or checksum means failure, with the reason in error; both are worked out
    // once here and shown in the start line.
    c.version = board::game_version(game, &error);
    if (c.version.empty()) usage_error(error);
    c.data_crc32 = board::file_crc32(data, &error);
    if (c.data_crc32.empty()) usage_error(error);
    if (!c.site.empty() && !fs::is_directory(c.site)) usage_error("--site " + c.site + " is not a folder");

    c.referee.game = game;
    c.referee.data = fs::absolute(data).string();
    c.referee.cpu_seconds = cpu;
    // CPU time does not grow while a game sleeps or waits, so a limit by the clock is needed too:
    // 60 CPU seconds allow 60 * 2 + 5 = 125 seconds, and the least, 1, allows 7.
    c.referee.wall_seconds = cpu * 2 + 5;
    // 512 MB becomes 536870912 bytes; 0 stays 0, the option's way to say no limit. The largest
    // value taken, 1048576 MB, makes 2^40 bytes, which a 64-bit long holds.
    c.referee.memory_bytes = memory_mb * 1024 * 1024;
    c.referee.output_bytes = 64L * 1024 * 1024;
    // Comes after the data path is made absolute, since the jail is given that same path.
    c.referee.jail = shut_in(game, c.referee.data, play_as, allow_read);
    if (scratch_root.empty()) scratch_root = board::default_scratch_root();
    if (scratch_root.empty()) usage_error("no HOME or XDG_CACHE_HOME to keep the games in: name a folder with --scratch");
    // Declared out here, before the server's block, so the area outlives the server that plays
    // games in its folder.
    std::unique_ptr<board::scratch_area> scratch;
    try {
        scratch = std::make_unique<board::scratch_area>(fs::absolute(scratch_root).string());
    } catch (const std::exception& e) {
        board::journal::write("error", {{"message", e.what()}});
        return 1;
    }
    if (scratch->cleared() > 0) {
        board::journal::write("scratch", {{"message", "removed scratch folders a stopped board left"},
                                          {"folders", scratch->cleared()}, {"scratch", scratch_root}});
    }
    c.referee.scratch = scratch->folder();
    // Comes this late, so a start refused above leaves no new data folder behind, as default_db()
    // makes one.
    if (db_where.empty()) db_where = default_db();

    // SIGINT and SIGTERM stop it cleanly, from a thread of their own; a
    // client gone mid-answer must not.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Threads inherit the mask of the one that starts them, so this comes before the store and the
    // server. A thread with the signals unblocked could take one and end the whole process by
    // default, instead of leaving it to sigwait below.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int status = 0;
    try {
        auto db = board::open_store(db_where);
        const bool postgres = db_where.rfind("postgres", 0) == 0;
        board::board_server server(c, std::move(db));
        // Binding comes before the lines that announce the board because they need the port
        // returned here: with --port 0 the system picks it, and c.port would still say 0.
        const int port = server.bind();
        if (port < 0) {
            board::journal::write("error", {{"message", "cannot listen on " + c.host + ":" + std::to_string(c.port)}});
            status = 1;
        } else {
            // The first signal stops taking records; a second one stops the
            // games being played as well.
            std::thread stopper([&server, stops] {
                for (;;) {
                    int sig = 0;
                    // Takes one signal at a time, which needs SIGINT and SIGTERM blocked; the loop
                    // is there for the second signal, which calls stop() again.
                    sigwait(&stops, &sig);
                    board::journal::write("stopping", {{"signal", sig == SIGINT ? "SIGINT" : "SIGTERM"}});
                    server.stop();
                }
            });
            stopper.detach();
            // An IPv6 address has colons of its own, so ::1 becomes [::1]; without the brackets
            // the port could not be told from the address.
            const std::string host = c.host.find(':') != std::string::npos ? "[" + c.host + "]" : c.host;
            std::printf("bramblejack-board: http://%s:%d/ (bramblejack %s, data crc32 %s, %s)\n", host.c_str(), port,
                        c.version.c_str(), c.data_crc32.c_str(), postgres ? "PostgreSQL" : db_where.c_str());
            // stdout is fully buffered when it is a pipe or a file, and run() does not return
            // until the board stops, so without this a program waiting to read the port would see
            // nothing.
            std::fflush(stdout);
            board::journal::write("start", {{"listen", "http://" + host + ":" + std::to_string(port) + "/"},
                                            {"version", c.version},
                                            {"data_crc32", c.data_crc32},
                                            {"db", board::journal::redact(db_where)},
                                            {"workers", c.workers},
                                            {"queue", c.queue},
                                            {"daily_grace", c.daily_grace},
                                            {"metrics_from", metrics_named ? "as named" : "loopback"}});
            server.run();
        }
    } catch (const board::store_error& e) {
        // SQLite's words name the file as it was given.
        std::string message = e.what();
        // Only a message that holds the whole of db_where is changed: in a URL with a password,
        // the part u:pw@ goes out as u:***@, while a plain file name stays as it is.
        if (const std::size_t at = message.find(db_where); !db_where.empty() && at != std::string::npos) {
            message.replace(at, db_where.size(), board::journal::redact(db_where));
        }
        board::journal::write("error", {{"message", message}});
        status = 1;
    }
    // Reached after a normal stop, a failed bind and a store error alike, so the status tells them
    // apart: 0 for the first, 1 for the others.
    board::journal::write("stop", {{"status", status}});
    return status;
}
