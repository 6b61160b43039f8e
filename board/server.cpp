#include "server.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "http.h"
#include "record.h"
#include "site.h"

namespace board {
namespace {

using json = nlohmann::json;

struct job {
    std::shared_ptr<http::exchange> ex;
    std::string record;
    std::string name;
    std::string client;
};

json entry_json(const entry& e) {
    return {{"id", e.id},       {"place", e.place},       {"name", e.name}, {"score", e.score},
            {"rounds", e.rounds}, {"finished", e.finished}, {"date", e.date}};
}

http::response json_answer(int status, const json& body) {
    http::response r;
    r.status = status;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = body.dump();
    return r;
}

http::response refusal(int status, const std::string& why, long retry_after = 0) {
    http::response r = json_answer(status, {{"error", why}});
    if (retry_after > 0) r.headers.emplace_back("Retry-After", std::to_string(retry_after));
    return r;
}

// A whole number from first to last, or false.
bool number_in(const std::string& text, long first, long last, long* out) {
    if (text.empty() || text.size() > 9) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size() && *out >= first && *out <= last;
}

// The UTC day's number and the seconds left in it.
void utc_day(long* day, long* seconds_left) {
    const std::time_t now = std::time(nullptr);
    *day = static_cast<long>(now / 86400);
    *seconds_left = 86400 - static_cast<long>(now % 86400);
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// An API request: whatever answers it, now or once its record is played, the answer is never kept by a
// browser or a cache between (the list changes with every game sent) and is no page to run anything.
class api_exchange : public http::exchange {
public:
    explicit api_exchange(std::shared_ptr<http::exchange> inner) : inner_(std::move(inner)) {}
    const http::request& req() const override { return inner_->req(); }
    bool client_gone() const override { return inner_->client_gone(); }
    void answer(http::response r) override {
        std::erase_if(r.headers, [](const auto& h) {
            return h.first == "Cache-Control" || h.first == "Content-Security-Policy";
        });
        r.headers.emplace_back("Cache-Control", "no-store");
        r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'");
        inner_->answer(std::move(r));
    }

private:
    std::shared_ptr<http::exchange> inner_;
};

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
    std::unique_ptr<http::server> http_server;
    client_limits per_client;
    int port = -1;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<job> waiting;
    long playing = 0;
    bool stopping = false;   // no more records taken
    std::atomic<bool> abandon{false};  // the ones being played are stopped too
    std::vector<std::thread> workers;
    std::atomic<long> jobs_started{0};

    impl(server_config config, std::unique_ptr<store> store_in)
        : c(std::move(config)), db(std::move(store_in)), per_client(c.per_client) {
        http::limits l;
        l.max_body = c.max_record;
        l.head_seconds = static_cast<double>(c.read_timeout);
        l.idle_seconds = static_cast<double>(c.read_timeout);
        l.connections_per_address = static_cast<int>(c.connections_per_address);
        const std::vector<cidr> proxies = c.trust_proxy;
        http_server = std::make_unique<http::server>(
            l, [this](std::shared_ptr<http::exchange> ex) { route(std::move(ex)); },
            [proxies](const std::string& peer) { return address_in(peer, proxies); });
        for (long i = 0; i < c.workers; ++i) workers.emplace_back([this] { work(); });
    }

    ~impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        abandon = true;
        wake.notify_all();
        for (auto& w : workers) w.join();
        for (auto& j : waiting) j.ex->answer(refusal(503, "the board is stopping; try again shortly", 5));
    }

    // The origin of a page on this board itself: what the browser sends as
    // Origin for a page it got from the Host it is talking to.
    static bool same_origin(const http::request& req, const std::string& origin) {
        const std::string* host = req.header("host");
        return host != nullptr && !host->empty() && (origin == "http://" + *host || origin == "https://" + *host);
    }

    bool origin_allowed(const std::string& origin) const {
        for (const auto& o : c.allow_origins) {
            if (o == "*" || o == origin) return true;
        }
        return false;
    }

    void route(std::shared_ptr<http::exchange> ex) {
        const bool api = starts_with(ex->req().path, "/api/");
        if (api) ex = std::make_shared<api_exchange>(std::move(ex));
        const http::request& req = ex->req();
        const std::string* origin_header = req.header("origin");
        const std::string origin = origin_header != nullptr ? *origin_header : "";
        const bool cors = api && !origin.empty() && origin_allowed(origin);
        http::response res;
        if (!api) {
            res = site(req);
        } else if (req.method == "OPTIONS") {
            if (!cors) {
                res = refusal(403, "pages from this origin may not use the board's API");
            } else {
                res.status = 204;
                res.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                               {"Access-Control-Allow-Headers", "Content-Type"},
                               {"Access-Control-Max-Age", "600"}};
            }
        } else if (req.path == "/api/games") {
            if (req.method != "POST") {
                res = wrong_method("POST");
            } else if (!origin.empty() && !cors && !same_origin(req, origin)) {
                // A page elsewhere would make its visitors send records.
                res = refusal(403, "pages from this origin may not send records to the board");
            } else {
                take_record(ex, cors ? origin : std::string());  // answered now, or once played
                return;
            }
        } else if (req.path == "/api/top") {
            res = req.method == "GET" || req.method == "HEAD" ? top(req) : wrong_method("GET");
        } else if (long long id = 0; record_path(req.path, &id)) {
            res = req.method == "GET" || req.method == "HEAD" ? record(id) : wrong_method("GET");
        } else {
            res = refusal(404, "the API has no such path");
        }
        if (cors) allow(res, origin);
        ex->answer(std::move(res));
    }

    static void allow(http::response& res, const std::string& origin) {
        res.headers.emplace_back("Access-Control-Allow-Origin", origin);
        res.headers.emplace_back("Vary", "Origin");
    }

    static http::response wrong_method(const char* allowed) {
        http::response r = refusal(405, std::string("use ") + allowed + " here");
        r.headers.emplace_back("Allow", allowed);
        return r;
    }

    // "/api/games/ID/record", ID of 1 to 18 digits.
    static bool record_path(const std::string& path, long long* id) {
        const std::string head = "/api/games/", tail = "/record";
        if (!starts_with(path, head.c_str()) || path.size() <= head.size() + tail.size() ||
            path.compare(path.size() - tail.size(), tail.size(), tail) != 0) {
            return false;
        }
        const std::string digits = path.substr(head.size(), path.size() - head.size() - tail.size());
        if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        std::from_chars(digits.data(), digits.data() + digits.size(), *id);
        return true;
    }

    http::response site(const http::request& req) {
        if (!c.site.empty() && (req.method == "GET" || req.method == "HEAD")) {
            http::response res;
            if (serve_site(c.site, req, &res)) return res;
        }
        http::response res;
        res.status = 404;
        res.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        res.body = "Not found\n";
        return res;
    }

    static http::response unavailable(const store_error& e) {
        std::fprintf(stderr, "bramblejack-board: %s\n", e.what());
        return refusal(503, e.reason(), 5);
    }

    http::response top(const http::request& req) {
        long n = 10;
        std::size_t given = 0;
        for (const auto& [key, value] : req.params()) {
            if (key != "n") continue;
            ++given;
            if (!number_in(value, 1, 1000, &n)) return refusal(400, "n is a number from 1 to 1000");
        }
        if (given > 1) return refusal(400, "n is a number from 1 to 1000");
        std::vector<entry> list;
        try {
            list = db->top(n);
        } catch (const store_error& e) {
            return unavailable(e);
        }
        json out = json::array();
        for (const auto& e : list) out.push_back(entry_json(e));
        return json_answer(200, out);
    }

    http::response record(long long id) {
        std::optional<std::string> rec;
        try {
            rec = db->record(id);
        } catch (const store_error& e) {
            return unavailable(e);
        }
        if (!rec) return refusal(404, "no entry has that id");
        http::response res;
        res.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
        res.body = std::move(*rec);
        return res;
    }

    // Checks what needs no game, then queues the record. False when it was
    // answered at once.
    bool take_record(const std::shared_ptr<http::exchange>& ex, const std::string& cors_origin) {
        const http::request& req = ex->req();
        const auto answer = [&](http::response r) {
            if (!cors_origin.empty()) allow(r, cors_origin);
            ex->answer(std::move(r));
            return false;
        };
        const std::string* type_header = req.header("content-type");
        std::string type = type_header != nullptr ? *type_header : "";
        type = type.substr(0, type.find(';'));
        while (!type.empty() && type.back() == ' ') type.pop_back();
        if (!type.empty() && type != "text/plain" && type != "application/octet-stream") {
            return answer(refusal(415, "send the record as text/plain, nothing else"));
        }
        std::string name;
        std::size_t names = 0;
        for (const auto& [key, value] : req.params()) {
            if (key != "name") continue;
            ++names;
            name = value;
        }
        if (names > 1) return answer(refusal(400, "one name, please"));
        if (const std::string why = check_name(name); !why.empty()) return answer(refusal(422, why));
        record_head head;
        if (const std::string why = precheck(req.body, c.referee.tick_limit, &head); !why.empty()) {
            return answer(refusal(422, why));
        }
        if (head.version != c.version) {
            return answer(refusal(422, "the record was made by bramblejack " + head.version +
                                           "; this board plays " + c.version + "'s rules"));
        }
        if (head.data_crc32 != c.data_crc32) {
            return answer(refusal(422, "the record was played with other data (crc32 " + head.data_crc32 +
                                           "); this board's is crc32 " + c.data_crc32));
        }
        std::vector<std::string> forwarded;
        for (const auto& [key, value] : req.headers) {
            if (key == "x-forwarded-for") forwarded.push_back(value);
        }
        const std::string client = client_of(req.peer, forwarded, c.trust_proxy);
        {
            std::lock_guard lock(mutex);
            if (stopping) return answer(refusal(503, "the board is stopping; try again shortly", 5));
            if (static_cast<long>(waiting.size()) >= c.queue) {
                return answer(refusal(503, "the board has too many records to play; try again shortly", 2));
            }
            long day = 0, left = 0;
            utc_day(&day, &left);
            const auto d = per_client.admit(client, client_limits::clock::now(), day, left);
            if (d.status != 0) return answer(refusal(d.status, d.why, d.retry_after));
            waiting.push_back({ex, req.body, name, client});
        }
        wake.notify_one();
        return true;
    }

    void work() {
        for (;;) {
            job j;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (waiting.empty()) return;
                j = std::move(waiting.front());
                waiting.pop_front();
                ++playing;
            }
            http::response a;
            if (j.ex->client_gone()) {
                // Nobody waits for it: no game is played for no one.
                a = refusal(400, "the client went away before its record was played");
            } else {
                try {
                    a = judge(j);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "bramblejack-board: %s\n", e.what());
                    a = refusal(500, "the board could not keep the entry");
                }
            }
            const std::string* origin = j.ex->req().header("origin");
            if (origin != nullptr && origin_allowed(*origin)) allow(a, *origin);
            per_client.release(j.client);
            j.ex->answer(std::move(a));
            {
                std::lock_guard lock(mutex);
                --playing;
            }
            wake.notify_all();
        }
    }

    http::response judge(const job& j) {
        const std::string name = "job-" + std::to_string(jobs_started.fetch_add(1));
        const auto ex = j.ex;
        const verdict v =
            referee_play(c.referee, j.record, name, [this, ex] { return abandon.load() || ex->client_gone(); });
        if (v.abandoned) {
            return abandon.load() ? refusal(503, "the board is stopping; try again shortly", 5)
                                  : refusal(400, v.error);
        }
        if (v.fault) {
            std::fprintf(stderr, "bramblejack-board: %s\n", v.error.c_str());
            return refusal(500, v.error);
        }
        if (!v.error.empty()) return refusal(422, v.error);
        new_entry n;
        n.hash = sha256_hex(v.record);
        n.name = j.name;
        n.score = v.score;
        n.rounds = v.rounds;
        n.finished = v.finished;
        n.record = v.record;
        added a;
        try {
            a = db->add(n);
        } catch (const store_error& e) {
            return unavailable(e);
        }
        if (!a.existed) {
            long day = 0, left = 0;
            utc_day(&day, &left);
            per_client.count_entry(j.client, day);
        }
        json body = entry_json(a.e);
        if (a.existed) body["existing"] = true;
        return json_answer(a.existed ? 200 : 201, body);
    }

    void stop() {
        std::deque<job> refused;
        {
            std::lock_guard lock(mutex);
            // A second signal: the games being played are stopped as well.
            if (stopping) abandon = true;
            stopping = true;
            refused.swap(waiting);
        }
        wake.notify_all();
        for (auto& j : refused) {
            per_client.release(j.client);
            http::response r = refusal(503, "the board is stopping; try again shortly", 5);
            const std::string* origin = j.ex->req().header("origin");
            if (origin != nullptr && origin_allowed(*origin)) allow(r, *origin);
            j.ex->answer(std::move(r));
        }
        // The games being played take at most their time on the clock.
        http_server->shutdown(static_cast<double>(c.referee.wall_seconds + 5));
    }
};

board_server::board_server(server_config config, std::unique_ptr<store> db)
    : p_(std::make_unique<impl>(std::move(config), std::move(db))) {}

board_server::~board_server() = default;

int board_server::bind() {
    p_->port = p_->http_server->bind(p_->c.host, p_->c.port);
    return p_->port;
}

void board_server::run() { p_->http_server->run(); }

void board_server::stop() { p_->stop(); }

}  // namespace board
