#include "server.h"

#include <sys/socket.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "record.h"

namespace board {
namespace {

using json = nlohmann::json;

struct answer {
    int status = 500;
    json body;
};

struct job {
    std::string record;
    std::string name;
    std::promise<answer> done;
};

json entry_json(const entry& e) {
    return {{"id", e.id},       {"place", e.place},       {"name", e.name}, {"score", e.score},
            {"rounds", e.rounds}, {"finished", e.finished}, {"date", e.date}};
}

void send(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) { send(res, status, {{"error", why}}); }

// A whole number from first to last, or false.
bool number_in(const std::string& text, long first, long last, long* out) {
    if (text.empty() || text.size() > 9) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size() && *out >= first && *out <= last;
}

const char* reason_for(int status) {
    switch (status) {
        case 400: return "the request is not one the board understands";
        case 404: return "nothing is here";
        case 405: return "this method is not used here";
        case 413: return "the record is larger than the board takes";
        case 414: return "the address is too long";
        case 415: return "send the record as text/plain";
        case 503: return "the board is busy; try again shortly";
        default: return status >= 500 ? "the board could not do it" : "the request was refused";
    }
}

}  // namespace

std::string check_name(const std::string& name) {
    if (name.empty()) return "a name is needed (1 to 8 printable characters, as the game's prompt takes)";
    if (name.size() > 8) return "a name has at most 8 characters";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) return "a name holds only printable characters (as the game's prompt takes)";
    }
    return "";
}

struct board_server::impl {
    server_config c;
    std::unique_ptr<store> db;
    httplib::Server http;
    int port = -1;
    int listener = -1;  // the listening socket, once bound

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<job>> waiting;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::atomic<long> jobs_started{0};

    impl(server_config config, std::unique_ptr<store> store_in) : c(std::move(config)), db(std::move(store_in)) {
        const std::size_t threads = static_cast<std::size_t>(c.workers + c.queue + 8);
        http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        http.set_payload_max_length(c.max_record);
        http.set_read_timeout(static_cast<time_t>(c.read_timeout), 0);
        http.set_write_timeout(10, 0);
        http.set_keep_alive_timeout(5);
        // httplib's own options add SO_REUSEPORT, which lets a second board
        // bind the same port and take half the first one's clients.
        http.set_socket_options([this](socket_t sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listener = sock;
        });
        routes();
        for (long i = 0; i < c.workers; ++i) workers.emplace_back([this] { work(); });
    }

    ~impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& w : workers) w.join();
        for (auto& j : waiting) j->done.set_value({503, {{"error", "the board is stopping"}}});
    }

    bool origin_allowed(const std::string& origin) const {
        for (const auto& o : c.allow_origins) {
            if (o == "*" || o == origin) return true;
        }
        return false;
    }

    void routes() {
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            const std::string origin = req.get_header_value("Origin");
            if (!origin.empty() && origin_allowed(origin) && req.path.rfind("/api/", 0) == 0) {
                res.set_header("Access-Control-Allow-Origin", origin);
                res.set_header("Vary", "Origin");
                if (req.method == "OPTIONS") {
                    res.set_header("Access-Control-Allow-Methods", "GET, POST");
                    res.set_header("Access-Control-Allow-Headers", "Content-Type");
                    res.set_header("Access-Control-Max-Age", "600");
                    res.status = 204;
                    return httplib::Server::HandlerResponse::Handled;
                }
            }
            // httplib reads a body sent in chunks whole, to no limit: only a
            // body of a stated length is held to max_record. Refused here,
            // before any of it is read (what follows on the connection is
            // refused as requests that make no sense, until it closes).
            if (req.has_header("Transfer-Encoding")) {
                refuse(res, 411, "send the record with its length (Content-Length), not in chunks");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Every refusal says why, as JSON, whoever made it (httplib or us).
        http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
            if (res.body.empty() && (req.path.rfind("/api/", 0) == 0 || res.status != 404)) {
                refuse(res, res.status, reason_for(res.status));
            } else if (res.body.empty()) {
                res.set_content("Not found\n", "text/plain");
            }
        });
        http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            refuse(res, 500, "the board could not do it");
        });

        http.Post("/api/games", [this](const httplib::Request& req, httplib::Response& res) { post_game(req, res); });
        http.Get("/api/top", [this](const httplib::Request& req, httplib::Response& res) { get_top(req, res); });
        http.Get(R"(/api/games/([0-9]{1,18})/record)", [this](const httplib::Request& req, httplib::Response& res) {
            long long id = 0;
            const std::string& text = req.matches[1].str();
            std::from_chars(text.data(), text.data() + text.size(), id);
            std::optional<std::string> rec;
            try {
                rec = db->record(id);
            } catch (const store_error& e) {
                return unavailable(res, e);
            }
            if (!rec) return refuse(res, 404, "no entry has that id");
            res.set_content(*rec, "text/plain; charset=utf-8");
        });
        // The API's paths with another method, and paths it does not have.
        const auto wrong_method = [](const char* allow) {
            return [allow](const httplib::Request&, httplib::Response& res) {
                res.set_header("Allow", allow);
                refuse(res, 405, std::string("use ") + allow + " here");
            };
        };
        http.Get("/api/games", wrong_method("POST"));
        for (const char* path : {"/api/top", R"(/api/games/[0-9]{1,18}/record)"}) {
            http.Post(path, wrong_method("GET"));
            http.Put(path, wrong_method("GET"));
            http.Patch(path, wrong_method("GET"));
            http.Delete(path, wrong_method("GET"));
        }
        http.Put("/api/games", wrong_method("POST"));
        http.Patch("/api/games", wrong_method("POST"));
        http.Delete("/api/games", wrong_method("POST"));
        const auto nothing = [](const httplib::Request&, httplib::Response& res) {
            refuse(res, 404, "the API has no such path");
        };
        http.Get("/api/.*", nothing);
        http.Post("/api/.*", nothing);
        http.Put("/api/.*", nothing);
        http.Patch("/api/.*", nothing);
        http.Delete("/api/.*", nothing);

        if (!c.site.empty()) {
            http.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
            http.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
            http.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
            http.set_file_request_handler([](const httplib::Request&, httplib::Response& res) {
                res.set_header("Cache-Control", "no-cache");
            });
            http.set_mount_point("/", c.site);
        }
    }

    static void unavailable(httplib::Response& res, const store_error& e) {
        std::fprintf(stderr, "bramblejack-board: %s\n", e.what());
        res.set_header("Retry-After", "5");
        refuse(res, 503, "the board cannot reach its table just now; try again shortly");
    }

    void get_top(const httplib::Request& req, httplib::Response& res) {
        long n = 10;
        if (req.has_param("n") && !number_in(req.get_param_value("n"), 1, 1000, &n)) {
            return refuse(res, 400, "n is a number from 1 to 1000");
        }
        std::vector<entry> top;
        try {
            top = db->top(n);
        } catch (const store_error& e) {
            return unavailable(res, e);
        }
        json out = json::array();
        for (const auto& e : top) out.push_back(entry_json(e));
        res.set_header("Cache-Control", "no-cache");
        send(res, 200, out);
    }

    void post_game(const httplib::Request& req, httplib::Response& res) {
        std::string type = req.get_header_value("Content-Type");
        type = type.substr(0, type.find(';'));
        while (!type.empty() && type.back() == ' ') type.pop_back();
        if (!type.empty() && type != "text/plain" && type != "application/octet-stream") {
            return refuse(res, 415, "send the record as text/plain, nothing else");
        }
        if (req.get_param_value_count("name") > 1) return refuse(res, 400, "one name, please");
        const std::string name = req.get_param_value("name");
        if (const std::string why = check_name(name); !why.empty()) return refuse(res, 422, why);
        record_head head;
        if (const std::string why = precheck(req.body, c.referee.tick_limit, &head); !why.empty()) {
            return refuse(res, 422, why);
        }
        if (head.version != c.version) {
            return refuse(res, 422, "the record was made by bramblejack " + head.version + "; this board plays " +
                                        c.version + "'s rules");
        }
        if (head.data_crc32 != c.data_crc32) {
            return refuse(res, 422, "the record was played with other data (crc32 " + head.data_crc32 +
                                        "); this board's is crc32 " + c.data_crc32);
        }
        auto j = std::make_shared<job>();
        j->record = req.body;
        j->name = name;
        auto done = j->done.get_future();
        {
            std::lock_guard lock(mutex);
            if (stopping || static_cast<long>(waiting.size()) >= c.queue) {
                res.set_header("Retry-After", "2");
                return refuse(res, 503, "the board has too many records to play; try again shortly");
            }
            waiting.push_back(j);
        }
        wake.notify_one();
        const answer a = done.get();
        if (a.status == 503) res.set_header("Retry-After", "5");
        send(res, a.status, a.body);
    }

    void work() {
        for (;;) {
            std::shared_ptr<job> j;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping) return;
                j = waiting.front();
                waiting.pop_front();
            }
            answer a;
            try {
                a = judge(*j);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "bramblejack-board: %s\n", e.what());
                a = {500, {{"error", "the board could not keep the entry"}}};
            }
            j->done.set_value(std::move(a));
        }
    }

    answer judge(const job& j) {
        const std::string name = "job-" + std::to_string(jobs_started.fetch_add(1));
        const verdict v = referee_play(c.referee, j.record, name);
        if (v.fault) {
            std::fprintf(stderr, "bramblejack-board: %s\n", v.error.c_str());
            return {500, {{"error", v.error}}};
        }
        if (!v.error.empty()) return {422, {{"error", v.error}}};
        new_entry n;
        n.hash = sha256_hex(game_part(j.record, v.end_tick));
        n.name = j.name;
        n.score = v.score;
        n.rounds = v.rounds;
        n.finished = v.finished;
        n.record = j.record;
        added a;
        try {
            a = db->add(n);
        } catch (const store_error& e) {
            std::fprintf(stderr, "bramblejack-board: %s\n", e.what());
            return {503, {{"error", "the board cannot reach its table just now; try again shortly"}}};
        }
        json body = entry_json(a.e);
        if (a.existed) body["existing"] = true;
        return {a.existed ? 200 : 201, body};
    }
};

board_server::board_server(server_config config, std::unique_ptr<store> db)
    : p_(std::make_unique<impl>(std::move(config), std::move(db))) {}

board_server::~board_server() = default;

int board_server::bind() {
    if (p_->c.port == 0) {
        p_->port = p_->http.bind_to_any_port(p_->c.host);
    } else {
        p_->port = p_->http.bind_to_port(p_->c.host, p_->c.port) ? p_->c.port : -1;
    }
    // httplib listens with a backlog of 5: clients that connect together
    // beyond it had their connections reset (syncookies), before a word.
    if (p_->port >= 0) ::listen(p_->listener, SOMAXCONN);
    return p_->port;
}

void board_server::run() { p_->http.listen_after_bind(); }

void board_server::stop() { p_->http.stop(); }

}  // namespace board
