#include "server.h"

#include <algorithm>
#include <chrono>

#include "http.h"
#include "journal.h"
#include "metrics.h"
#include "routes.h"

namespace board {
namespace {

using clock_type = std::chrono::steady_clock;

// The API's and the probes' answers, now or once a record is played: never
// kept by a browser or a cache between (the list changes with every game
// sent), and no page to run anything.
class uncached final : public http::exchange {
public:
    explicit uncached(std::shared_ptr<http::exchange> inner) : inner_(std::move(inner)) {}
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

// An exchange whose answer is counted and logged on its way out, whenever
// and from whichever thread it is given.
class observed final : public http::exchange {
public:
    observed(std::shared_ptr<http::exchange> inner, std::string client, metrics& m)
        : inner_(std::move(inner)), route_(route_name(inner_->req())), client_(std::move(client)), metrics_(m) {}
    const http::request& req() const override { return inner_->req(); }
    bool client_gone() const override { return inner_->client_gone(); }
    void answer(http::response r) override {
        const http::request& q = inner_->req();
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - start_).count();
        metrics_.request(route_, r.status);
        journal::write("request", {{"client", client_},
                                   {"method", q.method},
                                   {"route", route_},
                                   {"path", q.path},
                                   {"status", r.status},
                                   {"bytes", q.method == "HEAD" ? 0 : r.body.size()},
                                   {"ms", static_cast<double>(static_cast<long>(ms * 10)) / 10}});
        inner_->answer(std::move(r));
    }

private:
    std::shared_ptr<http::exchange> inner_;
    std::string route_;
    std::string client_;
    metrics& metrics_;
    clock_type::time_point start_ = clock_type::now();
};

}  // namespace

struct board_server::impl {
    server_config c;
    std::unique_ptr<store> db;
    metrics counts;
    std::unique_ptr<routes> api;
    std::unique_ptr<http::server> http_server;
    int port = -1;

    impl(server_config config, std::unique_ptr<store> store_in) : c(std::move(config)), db(std::move(store_in)) {
        api = std::make_unique<routes>(c, *db, counts);
        http::limits l;
        l.max_body = c.max_record;
        l.head_seconds = static_cast<double>(c.read_timeout);
        l.idle_seconds = static_cast<double>(c.read_timeout);
        l.connections_per_address = static_cast<int>(c.connections_per_address);
        const std::vector<cidr> proxies = c.trust_proxy;
        http_server = std::make_unique<http::server>(
            l,
            [this](std::shared_ptr<http::exchange> ex) {
                const std::string client = client_address(ex->req(), c.trust_proxy);
                if (route_name(ex->req()) != "page") ex = std::make_shared<uncached>(std::move(ex));
                api->handle(std::make_shared<observed>(std::move(ex), client, counts));
            },
            [proxies](const std::string& peer) { return address_in(peer, proxies); });
        // What the layer refuses has no route: the request never got as far.
        http_server->on_refusal([this](const std::string& peer, int status, const std::string& why) {
            counts.request("refused", status);
            journal::write("request", {{"client", peer}, {"route", "refused"}, {"status", status}, {"error", why}});
        });
    }

    ~impl() {
        // The workers first, while the layer they answer through is there.
        api.reset();
        http_server.reset();
    }

    void stop() {
        api->stop();
        // The games being played take at most their time on the clock.
        http_server->shutdown(static_cast<double>(c.referee.wall_seconds + 5));
    }
};

board_server::board_server(server_config config, std::unique_ptr<store> db)
    : p_(std::make_unique<impl>(std::move(config), std::move(db))) {}

// Defined here, where impl is complete: unique_ptr could not delete it from the header, where it
// is only declared.
board_server::~board_server() = default;

int board_server::bind() {
    p_->port = p_->http_server->bind(p_->c.host, p_->c.port);
    return p_->port;
}

void board_server::run() { p_->http_server->run(); }

void board_server::stop() { p_->stop(); }

}  // namespace board
