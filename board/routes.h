// The board's routes: the API, the operator's probes and metrics, and the
// page. Records go to the job queue and are answered once played.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "client_limits.h"
#include "daily.h"
#include "http.h"
#include "jobs.h"
#include "metrics.h"
#include "ready.h"
#include "server.h"
#include "store.h"

namespace board {

// Valid names are what the game's prompt takes: 1 to 8 printable characters.
// Returns the reason a name is refused, or "".
std::string check_name(const std::string& name);

// A request's route as the log and the metrics name it: one of a fixed few
// ("/api/top", "/api/games/{id}/record", "page", ...), never its path.
std::string route_name(const http::request& req);

// Who sent it: its peer, or the client a trusted proxy names.
std::string client_address(const http::request& req, const std::vector<cidr>& trusted);

class routes {
public:
    routes(const server_config& c, store& db, metrics& m);
    routes(const routes&) = delete;
    routes& operator=(const routes&) = delete;

    void handle(const std::shared_ptr<http::exchange>& ex);
    // No more records; see job_queue::stop.
    void stop() { jobs_.stop(); }

private:
    http::response site(const http::request& req) const;
    http::response top(const http::request& req);
    http::response record(long long id);
    http::response today();
    http::response day(const std::string& date, bool table, const http::request& req);
    http::response ready();
    http::response metrics_page(const http::request& req) const;
    void take_record(const std::shared_ptr<http::exchange>& ex, const std::string& cors_origin);
    http::response judge(const job& j);
    http::response unavailable(const store_error& e, const char* call);
    bool origin_allowed(const std::string& origin) const;
    // A record turned away, counted as that.
    http::response counted(const std::string& outcome, const std::string& reason, http::response r);

    const server_config& c_;
    store& db_;
    metrics& metrics_;
    client_limits per_client_;
    readiness ready_;
    daily daily_;
    std::atomic<long> jobs_started_{0};
    job_queue jobs_;  // last: its workers use the rest
};

}  // namespace board
