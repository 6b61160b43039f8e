/*
 * Turns each HTTP request into an answer. Pages, health, metrics, tables and stored records are
 * answered within handle; a posted record is first put through the checks that need no game, then
 * offered to the job queue, and judge answers it after the referee has played it and the store has
 * kept it. The store, the metrics and the per-client limits are shared by both paths. A client
 * admitted in take_record is released by the callback that ends its job. Cross-origin headers are
 * added at three exits: handle for its own answers, take_record for records turned away, and that
 * callback for queued jobs.
 */
#include "routes.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <ctime>

#include "journal.h"
#include "record.h"
#include "site.h"

namespace board {
namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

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

// The layer's refusal, with when to come back.
http::response refusal(int status, const std::string& why, long retry_after = 0) {
    // The http:: prefix matters: it picks the layer's two-argument refusal and not this function.
    // With retry_after at 0 no Retry-After header is sent.
    http::response r = http::refusal(status, why);
    if (retry_after > 0) r.headers.emplace_back("Retry-After", std::to_string(retry_after));
    return r;
}

// A whole number from first to last, or false.
bool number_in(const std::string& text, long first, long last, long* out) {
    // Nine digits at most, so the value (up to 999999999) fits even a 32-bit long.
    if (text.empty() || text.size() > 9) return false;
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and is
    // refused because end is not the end of the text. *out may be changed even when the answer is
    // false: "5000" against 1 to 1000 leaves 5000 there, so callers must not use it then.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size() && *out >= first && *out <= last;
}

// The UTC day's number and the seconds left in it.
void utc_day(long* day, long* seconds_left) {
    // At 172810 seconds after the epoch this gives day 2 and 86390 seconds left. On the stroke of
    // midnight the rest is the full 86400, never 0.
    const std::time_t now = std::time(nullptr);
    *day = static_cast<long>(now / 86400);
    *seconds_left = 86400 - static_cast<long>(now % 86400);
}

// rfind from position 0 can match only at the very start, so the rest of the string is not
// searched.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "/api/daily/DATE" or "/api/daily/DATE/top": the date as written (checked
// by the route), and whether the table is asked for.
bool daily_path(const std::string& path, std::string* date, bool* table) {
    const std::string head = "/api/daily/";
    if (!starts_with(path, head.c_str())) return false;
    std::string rest = path.substr(head.size());
    *table = false;
    // "2024-05-01/top" has 14 characters and is cut to the 10 of the date. A bare "/top" is not
    // longer than 4, so it stays whole and is refused below for its slash.
    if (rest.size() > 4 && rest.compare(rest.size() - 4, 4, "/top") == 0) {
        *table = true;
        rest.resize(rest.size() - 4);
    }
    // Only length and slashes are looked at here: "/api/daily/top" passes with "top" as its date,
    // and it is day_of_date in the day route that has to turn it down.
    if (rest.empty() || rest.size() > 10 || rest.find('/') != std::string::npos) return false;
    *date = rest;
    return true;
}

json day_json(const day_answer& d) {
    return {{"date", d.date}, {"seed", d.seed}, {"ends", d.ends}, {"closed", d.closed}};
}

// n=, once, from 1 to 1000 (10 when not given); false when it is not that.
bool list_length(const http::request& req, long* n) {
    *n = 10;
    // Counted so that "n=5&n=6" is refused instead of one value silently winning. Other parameters
    // are passed over.
    std::size_t given = 0;
    for (const auto& [key, value] : req.params()) {
        if (key != "n") continue;
        ++given;
        if (!number_in(value, 1, 1000, n)) return false;
    }
    return given <= 1;
}

// "/api/games/ID/record", ID of 1 to 18 digits.
bool record_path(const std::string& path, long long* id) {
    const std::string head = "/api/games/", tail = "/record";
    // The length test keeps head and tail from sharing a slash. "/api/games/record" is 17
    // characters, begins with the 11 of head and ends with the 7 of tail; without the test the
    // subtraction below would wrap round, as 17 - 11 - 7 is below zero.
    if (!starts_with(path, head.c_str()) || path.size() <= head.size() + tail.size() ||
        path.compare(path.size() - tail.size(), tail.size(), tail) != 0) {
        return false;
    }
    const std::string digits = path.substr(head.size(), path.size() - head.size() - tail.size());
    // Eighteen digits always fit a long long, and with only digits let through the from_chars
    // below cannot fail, which is why its result is not looked at.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), *id);
    return true;
}

// The origin of a page on this board itself: what the browser sends as
// Origin for a page it got from the Host it is talking to.
bool same_origin(const http::request& req, const std::string& origin) {
    const std::string* host = req.header("host");
    return host != nullptr && !host->empty() && (origin == "http://" + *host || origin == "https://" + *host);
}

void allow(http::response& res, const std::string& origin) {
    // The one origin that asked is echoed, even when the list holds "*". The answer therefore
    // differs by origin, and Vary tells caches not to hand one origin's copy to another.
    res.headers.emplace_back("Access-Control-Allow-Origin", origin);
    res.headers.emplace_back("Vary", "Origin");
}

http::response wrong_method(const char* allowed) {
    http::response r = refusal(405, std::string("use ") + allowed + " here");
    // HTTP asks a 405 to name the methods that would have worked.
    r.headers.emplace_back("Allow", allowed);
    return r;
}

bool reads(const http::request& req) { return req.method == "GET" || req.method == "HEAD"; }

// Measured on the steady clock, so a change of the system's time cannot distort a duration.
double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

}  // namespace

// Returns the reason a name is refused, or "" when it may stand. Length is counted in bytes, and a
// letter outside ASCII is refused anyway, as its UTF-8 bytes are all above 126. A space (32) is
// allowed.
std::string check_name(const std::string& name) {
    if (name.empty()) return "a name is needed (1 to 8 printable characters, as the game's prompt takes)";
    if (name.size() > 8) return "a name has at most 8 characters";
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) return "a name holds only printable characters (as the game's prompt takes)";
    }
    return "";
}

// Folds ids and dates into patterns, so the set of names is fixed however many different paths
// clients ask for. A new route needs its name here too, or it is reported as "/api/unknown" or
// "page".
std::string route_name(const http::request& req) {
    const std::string& p = req.path;
    if (p == "/healthz" || p == "/readyz" || p == "/metrics" || p == "/api/games" || p == "/api/top" ||
        p == "/api/daily") {
        return p;
    }
    long long id = 0;
    if (record_path(p, &id)) return "/api/games/{id}/record";
    std::string date;
    bool table = false;
    if (daily_path(p, &date, &table)) return table ? "/api/daily/{date}/top" : "/api/daily/{date}";
    if (starts_with(p, "/api/")) return "/api/unknown";
    return "page";
}

// X-Forwarded-For may appear more than once, so every value is collected in the order of the
// headers; client_of weighs them against the peer and the trusted ranges. The key is compared in
// lower case and must be held that way by the request.
std::string client_address(const http::request& req, const std::vector<cidr>& trusted) {
    std::vector<std::string> forwarded;
    for (const auto& [key, value] : req.headers) {
        if (key == "x-forwarded-for") forwarded.push_back(value);
    }
    return client_of(req.peer, forwarded, trusted);
}

// The lambdas hold this, so the object must stay in place for as long as they can be called. The
// one given to ready_ reads jobs_, so it may run only once jobs_ has been constructed.
routes::routes(const server_config& c, store& db, metrics& m)
    : c_(c),
      db_(db),
      metrics_(m),
      per_client_(c.per_client),
      ready_(c.referee, c.version, c.data_crc32, m, [this] { return jobs_.abandoned(); }),
      daily_(db, c.daily_grace),
      jobs_(
          c.workers, c.queue, [this](const job& j) { return judge(j); },
          [this](const job& j, http::response& r, bool played) {
              // judge counts the outcome of the jobs it is given; one that was never played is
              // counted here instead.
              if (!played) metrics_.submission("busy", "stopping");
              // handle returned long before this answer was made, so its own call to allow never
              // reached it. Without this step a page on an allowed origin could not read its
              // verdict.
              const std::string* origin = j.ex->req().header("origin");
              if (origin != nullptr && origin_allowed(*origin)) allow(r, *origin);
              // The other half of admit in take_record, done for played and unplayed jobs alike.
              // It must use the same client string that was admitted.
              per_client_.release(j.client);
          }) {}

bool routes::origin_allowed(const std::string& origin) const {
    for (const auto& o : c_.allow_origins) {
        if (o == "*" || o == origin) return true;
    }
    return false;
}

void routes::handle(const std::shared_ptr<http::exchange>& ex) {
    const http::request& req = ex->req();
    const bool api = starts_with(req.path, "/api/");
    const std::string* origin_header = req.header("origin");
    const std::string origin = origin_header != nullptr ? *origin_header : "";
    // An origin is granted only under /api/; pages, health and metrics never carry the
    // cross-origin headers.
    const bool cors = api && !origin.empty() && origin_allowed(origin);
    std::string day_date;
    bool day_table = false;
    http::response res;
    if (req.path == "/healthz") {
        // It answers: that is all this one says.
        res = reads(req) ? json_answer(200, {{"status", "ok"}}) : wrong_method("GET");
    } else if (req.path == "/readyz") {
        res = reads(req) ? ready() : wrong_method("GET");
    } else if (req.path == "/metrics") {
        res = reads(req) ? metrics_page(req) : wrong_method("GET");
    } else if (!api) {
        // This comes before the OPTIONS test, so a preflight outside /api/ is treated as a request
        // for a page.
        res = site(req);
    } else if (req.method == "OPTIONS") {
        // A browser's preflight, answered for any API path, known or not. The
        // Access-Control-Allow-Origin it also needs is added by allow at the end of handle.
        if (!cors) {
            res = refusal(403, "pages from this origin may not use the board's API");
        } else {
            res.status = 204;
            res.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                           {"Access-Control-Allow-Headers", "Content-Type"},
                           {"Access-Control-Max-Age", "600"}};
        }
    } else if (req.path == "/api/games") {
        // A post goes on in three cases: it has no Origin header, its origin is on the list, or it
        // comes from a page of this very host. In the last case no cross-origin header is needed.
        if (req.method != "POST") {
            res = wrong_method("POST");
        } else if (!origin.empty() && !cors && !same_origin(req, origin)) {
            // A page elsewhere would make its visitors send records.
            res = counted("refused", "origin",
                              refusal(403, "pages from this origin may not send records to the board"));
        } else {
            // From here take_record owns the answer. Going on to the end of handle would answer
            // the exchange a second time with an empty response.
            take_record(ex, cors ? origin : std::string());  // answered now, or once played
            return;
        }
    } else if (req.path == "/api/top") {
        res = reads(req) ? top(req) : wrong_method("GET");
    } else if (long long id = 0; record_path(req.path, &id)) {
        res = reads(req) ? record(id) : wrong_method("GET");
    } else if (req.path == "/api/daily") {
        res = reads(req) ? today() : wrong_method("GET");
    } else if (daily_path(req.path, &day_date, &day_table)) {
        res = reads(req) ? day(day_date, day_table, req) : wrong_method("GET");
    } else {
        res = refusal(404, "the API has no such path");
    }
    // Done for refusals as well, so that a page on an allowed origin can read why it was turned
    // down.
    if (cors) allow(res, origin);
    ex->answer(std::move(res));
}

http::response routes::site(const http::request& req) const {
    // With no site folder, with another method than GET or HEAD, or when serve_site finds nothing
    // to give, the request ends in the plain 404 below.
    if (!c_.site.empty() && reads(req)) {
        http::response res;
        if (serve_site(c_.site, req, &res)) return res;
    }
    http::response res;
    res.status = 404;
    res.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    res.body = "Not found\n";
    return res;
}

http::response routes::ready() {
    const std::string why = ready_.check(db_);
    // An empty reason means ready. Otherwise the reason is sent as it is, with a hint to ask again
    // in 5 seconds.
    if (!why.empty()) return refusal(503, why, 5);
    return json_answer(200, {{"status", "ready"}});
}

http::response routes::metrics_page(const http::request& req) const {
    // For the host's own addresses: a request that came through a proxy is
    // from someone the proxy serves, whoever the peer is.
    bool proxied = false;
    for (const auto& [key, value] : req.headers) {
        if (key == "x-forwarded-for" || key == "forwarded" || key == "x-real-ip") proxied = true;
    }
    // The peer of the connection is tested, not client_address: forwarded headers can only close
    // this page, never open it.
    if (proxied || !address_in(req.peer, c_.metrics_from)) {
        return refusal(403, "the board's metrics are for its host's own addresses (--metrics-from)");
    }
    http::response res;
    res.headers = {{"Content-Type", "text/plain; version=0.0.4; charset=utf-8"}, {"Cache-Control", "no-store"}};
    // The queue's two figures are read at the moment of asking and passed in; the rest is kept by
    // metrics_.
    res.body = metrics_.exposition(jobs_.waiting(), jobs_.playing());
    return res;
}

// The full error goes to the journal, while the client gets only reason(). Callers record the
// call's time themselves before coming here.
http::response routes::unavailable(const store_error& e, const char* call) {
    journal::write("database_error", {{"call", call}, {"error", e.what()}});
    return refusal(503, e.reason(), 5);
}

http::response routes::top(const http::request& req) {
    long n = 10;
    if (!list_length(req, &n)) return refusal(400, "n is a number from 1 to 1000");
    std::vector<entry> list;
    // The clock runs round the store call alone, and failed calls are recorded too, so the same
    // metrics line stands in the catch and after it. The other routes follow this pattern.
    const auto start = clock_type::now();
    try {
        list = db_.top(n);
    } catch (const store_error& e) {
        metrics_.database("top", seconds_since(start));
        return unavailable(e, "top");
    }
    metrics_.database("top", seconds_since(start));
    // Started as an array so that an empty table is sent as []; a default json value would be sent
    // as null.
    json out = json::array();
    for (const auto& e : list) out.push_back(entry_json(e));
    return json_answer(200, out);
}

http::response routes::today() {
    const auto start = clock_type::now();
    day_answer d;
    try {
        d = daily_.today(std::time(nullptr));
    } catch (const store_error& e) {
        metrics_.database("day", seconds_since(start));
        return unavailable(e, "day");
    }
    metrics_.database("day", seconds_since(start));
    json out = day_json(d);
    out.erase("closed");  // today's is open
    http::response res = json_answer(200, out);
    // It changes at midnight: a cache may not keep it past then.
    res.headers.emplace_back("Cache-Control", "no-cache");
    return res;
}

http::response routes::day(const std::string& date, bool table, const http::request& req) {
    const std::optional<long> number = day_of_date(date);
    if (!number) return refusal(404, "a day is written YYYY-MM-DD, a date from 1970 on");
    long n = 10;
    // n matters only for the table; for the day itself even a malformed n is ignored.
    if (table && !list_length(req, &n)) return refusal(400, "n is a number from 1 to 1000");
    const std::time_t now = std::time(nullptr);
    const auto start = clock_type::now();
    std::optional<day_answer> d;
    std::vector<entry> list;
    try {
        // Asked for today's table before its game, the board draws it: the
        // table is empty either way.
        d = daily_.day(*number, now);
        // The table is read only when the day has a game. A drawn day without entries thus answers
        // 200 with [], a day without a game 404.
        if (d && table) list = db_.day_top(date, n);
    } catch (const store_error& e) {
        metrics_.database("day", seconds_since(start));
        return unavailable(e, "day");
    }
    metrics_.database("day", seconds_since(start));
    if (!d) return refusal(404, "no game was drawn for that day");
    json out = json::array();
    for (const auto& e : list) out.push_back(entry_json(e));
    http::response res = json_answer(200, table ? out : day_json(*d));
    res.headers.emplace_back("Cache-Control", "no-cache");
    return res;
}

http::response routes::record(long long id) {
    std::optional<std::string> rec;
    const auto start = clock_type::now();
    try {
        rec = db_.record(id);
    } catch (const store_error& e) {
        metrics_.database("record", seconds_since(start));
        return unavailable(e, "record");
    }
    metrics_.database("record", seconds_since(start));
    if (!rec) return refusal(404, "no entry has that id");
    http::response res;
    res.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    res.body = std::move(*rec);
    return res;
}

// Hands the response back unchanged, so that a return can count and answer in one expression.
http::response routes::counted(const std::string& outcome, const std::string& reason, http::response r) {
    metrics_.submission(outcome, reason);
    return r;
}

// Checks what needs no game, then queues the record; answered at once when
// it is turned away.
void routes::take_record(const std::shared_ptr<http::exchange>& ex, const std::string& cors_origin) {
    const http::request& req = ex->req();
    // The way out for each record turned away here: it counts, adds the cross-origin header and
    // answers. handle has no part in it any more.
    const auto answer = [&](const char* outcome, const char* reason, http::response r) {
        r = counted(outcome, reason, std::move(r));
        if (!cors_origin.empty()) allow(r, cors_origin);
        ex->answer(std::move(r));
    };
    const std::string* type_header = req.header("content-type");
    std::string type = type_header != nullptr ? *type_header : "";
    // "text/plain; charset=utf-8" becomes "text/plain"; without a semicolon find gives npos and
    // the whole text stays. A missing type is accepted, a form's type is not.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    if (!type.empty() && type != "text/plain" && type != "application/octet-stream") {
        return answer("refused", "type", refusal(415, "send the record as text/plain, nothing else"));
    }
    std::string name;
    // Two names are refused even when they are equal. No name at all leaves the string empty,
    // which check_name turns down.
    std::size_t names = 0;
    for (const auto& [key, value] : req.params()) {
        if (key != "name") continue;
        ++names;
        name = value;
    }
    if (names > 1) return answer("refused", "name", refusal(400, "one name, please"));
    if (const std::string why = check_name(name); !why.empty()) return answer("refused", "name", refusal(422, why));
    // precheck fills head as it goes; its fields are used only after it has returned no reason.
    record_head head;
    if (const std::string why = precheck(req.body, c_.referee.tick_limit, &head); !why.empty()) {
        return answer("refused", "record", refusal(422, why));
    }
    // The referee has one binary and one data archive to play with. A record made with others is
    // turned away here, before it takes a place in the queue or a child process.
    if (head.version != c_.version) {
        return answer("refused", "version",
                      refusal(422, "the record was made by bramblejack " + head.version + "; this board plays " +
                                       c_.version + "'s rules"));
    }
    if (head.data_crc32 != c_.data_crc32) {
        return answer("refused", "data",
                      refusal(422, "the record was played with other data (crc32 " + head.data_crc32 +
                                       "); this board's is crc32 " + c_.data_crc32));
    }
    // This string goes into the job as well, so that admit, count_entry and release all speak of
    // the same client.
    const std::string client = client_address(req, c_.trust_proxy);
    // offer gives nothing back when the job was queued, and then the answer comes later from a
    // worker. The lambda lets it ask the client's limits: status 0 admits, anything else becomes
    // the refusal. The time stored in the job is that of arrival, which judge later uses for the
    // daily game.
    auto no = jobs_.offer({ex, req.body, name, client, std::time(nullptr)}, [&]() -> std::optional<turned_away> {
        long day = 0, left = 0;
        utc_day(&day, &left);
        const auto d = per_client_.admit(client, client_limits::clock::now(), day, left);
        if (d.status == 0) return std::nullopt;
        return turned_away{"client_limit", refusal(d.status, d.why, d.retry_after)};
    });
    if (no) answer("busy", no->reason.c_str(), std::move(no->answer));
}

http::response routes::judge(const job& j) {
    if (j.ex->client_gone()) {
        // Nobody waits for it: no game is played for no one.
        return counted("gone", "client_gone", refusal(400, "the client went away before its record was played"));
    }
    const auto start = clock_type::now();
    // Filled in as the work goes on and written by said, so whichever return is taken, the
    // journal's line holds all that was known by then.
    journal::line line = {{"client", j.client}, {"name", j.name}};
    const auto said = [&](const char* outcome, const char* reason, http::response r, const std::string& error) {
        line["outcome"] = outcome;
        line["reason"] = reason;
        if (!error.empty()) line["error"] = error;
        line["status"] = r.status;
        journal::write("verdict", line);
        return counted(outcome, reason, std::move(r));
    };
    try {
        // The number gives each job its own name, and so its own folder in scratch, which keeps
        // workers playing side by side apart.
        const std::string job_name = "job-" + std::to_string(jobs_started_++);
        const auto ex = j.ex;
        const verdict v = referee_play(c_.referee, j.record, job_name,
                                       [this, ex] { return jobs_.abandoned() || ex->client_gone(); });
        const double played = seconds_since(start);
        metrics_.refereed(played);
        line["referee_ms"] = static_cast<long>(played * 1000);
        // Looked at first, since an abandoned game has no verdict to read. Two things can stop it,
        // so the queue is asked again to tell a stopping board (503, try again) from a client that
        // left.
        if (v.abandoned) {
            if (jobs_.abandoned()) {
                return said("busy", "stopping", refusal(503, "the board is stopping; try again shortly", 5), v.error);
            }
            return said("gone", "client_gone", refusal(400, v.error), v.error);
        }
        // Tested before the plain error, because a fault has its text in error too: the board's
        // own trouble must answer 500, not blame the record with a 422.
        if (v.fault) return said("failed", "referee", refusal(500, v.error), v.error);
        if (!v.error.empty()) return said("refused", "game", refusal(422, v.error), v.error);
        line["score"] = v.score;
        line["rounds"] = v.rounds;
        line["finished"] = v.finished;
        new_entry n;
        // Taken from the referee's record, not from the bytes sent. Two files that write the same
        // game differently therefore share one hash, and one text is what gets stored.
        n.hash = sha256_hex(v.record);
        n.name = j.name;
        n.score = v.score;
        n.rounds = v.rounds;
        n.finished = v.finished;
        n.record = v.record;
        // Which day's table it joins is read before the commit that adds it.
        day_claim claim;
        // A record without a seed skips the claim and joins no day. The arrival time is passed,
        // not the present one: a record that came at 23:59:58 and was played by 00:00:10 is judged
        // by the former.
        if (const std::optional<long> seed = seed_of_record(v.record); seed) {
            const auto asked = clock_type::now();
            try {
                claim = daily_.claim(*seed, j.arrived);
            } catch (const store_error& e) {
                metrics_.database("day", seconds_since(asked));
                return said("failed", "database", unavailable(e, "day"), e.reason());
            }
            metrics_.database("day", seconds_since(asked));
        }
        // Sent again after its day closed, a game that arrived in time is
        // still in its table: looked for there, not added.
        n.day = claim.day.empty() ? claim.date : claim.day;
        // With claim.day empty and claim.date "2024-05-01", n.day is "2024-05-01" and join_day
        // false: the day is only looked up. With claim.day set, the entry is added to it.
        n.join_day = !claim.day.empty();
        added a;
        const auto kept = clock_type::now();
        try {
            a = db_.add(n);
        } catch (const store_error& e) {
            metrics_.database("add", seconds_since(kept));
            return said("failed", "database", unavailable(e, "add"), e.reason());
        }
        metrics_.database("add", seconds_since(kept));
        // Only a new entry counts against the client; sending a known game again does not. The day
        // is worked out afresh, since midnight may have passed while the job waited or was played.
        if (!a.existed) {
            long day = 0, left = 0;
            utc_day(&day, &left);
            per_client_.count_entry(j.client, day);
        }
        line["id"] = a.e.id;
        line["place"] = a.e.place;
        json body = entry_json(a.e);
        if (a.existed) body["existing"] = true;
        // The day's outcome, in the answer and the verdict's line alike.
        if (a.day_place > 0) {
            // A place in the table wins over a refusal: a game already there is answered with its
            // place even when the claim was refused.
            body["daily"] = {{"date", claim.date}, {"place", a.day_place}};
            line["daily"] = {{"date", claim.date}, {"place", a.day_place}};
            if (a.day_existed) body["daily"]["existing"] = line["daily"]["existing"] = true;
            metrics_.daily(a.day_existed ? "existing" : "counted");
        } else if (!claim.refused.empty()) {
            body["daily"] = {{"date", claim.date}, {"refused", claim.refused}};
            line["daily"] = {{"date", claim.date}, {"refused", claim.refused}};
            metrics_.daily("refused");
        }
        // 201 says an entry was made, 200 that this game was already kept; the body then also
        // carries "existing".
        return said(a.existed ? "existing" : "accepted", "", json_answer(a.existed ? 200 : 201, body), "");
    } catch (const std::exception& e) {
        // Whatever else throws still ends in an answer. The exception's text goes to the journal
        // only, and the client gets a general message.
        return said("failed", "internal", refusal(500, "the board could not keep the entry"), e.what());
    }
}

}  // namespace board
