/*
 * Serves HTTP/1.0 and 1.1 from one epoll thread, the reactor, with a pool of threads that run the
 * handler. The reactor accepts connections, reads and checks each request, and queues it as an
 * exchange; a pool thread hands it to the handler, whose answer travels through the hub's outbox
 * and an eventfd back to the reactor, which writes it. Connection state belongs to the reactor,
 * except the descriptor and its closed flag, which a mutex guards. Listeners are bound before
 * run(), and shutdown() makes run() stop accepting, finish the answers under way and return.
 */
#include "http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "journal.h"

namespace board::http {

// Changes ASCII letters alone, whatever the locale, which suits header names and tokens; other
// bytes pass through as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    return out;
}

// Strips spaces and tabs, the padding HTTP allows around a header value. The result is a view into
// the caller's text and lives no longer than that text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

namespace {

using clock_type = std::chrono::steady_clock;
using time_point = clock_type::time_point;
// Stands for "no deadline" and "not started". As the largest time there is, it loses every
// std::min against a real time.
constexpr time_point never = time_point::max();

// After the answer that closes a connection, whatever the client still sends is read and thrown away this
// long: closing with unread bytes would reset the connection, and the client could lose the answer with it.
constexpr double linger_seconds = 2;
// Reads are at most this large, so that one fast client cannot hold the reactor from the others.
constexpr std::size_t read_chunk = 64 * 1024;

// Negative seconds count as zero, and the cap of 1e8 seconds is a little over three years.
time_point after(time_point from, double seconds) {
    // Capped so that a huge limit cannot overflow the clock.
    seconds = std::clamp(seconds, 0.0, 1e8);
    return from + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
}

bool is_tchar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // strchr also finds the string's closing NUL, so a zero byte has to be ruled out separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != 0;
}

bool is_token(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return is_tchar(static_cast<unsigned char>(c)); });
}

// Bytes from 0x80 up are not counted as control characters, so UTF-8 text passes the checks built
// on this.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes (and '+' as a space when plus_space); false on a broken escape.
bool percent_decode(std::string_view in, bool plus_space, std::string* out) {
    // On failure out is left holding the part decoded so far, so a caller must not use it after
    // false.
    out->clear();
    out->reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%') {
            // Two more characters must follow the percent sign: "%4" is refused here, while "%41"
            // goes on to give 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= in.size()) return false;
            const int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out->push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (plus_space && in[i] == '+') {
            out->push_back(' ');
        } else {
            out->push_back(in[i]);
        }
    }
    return true;
}

std::string json_quote(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* reason_phrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 417: return "Expectation Failed";
        case 422: return "Unprocessable Content";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "Status";
    }
}

// The Date header's form, built by hand: strftime's names follow the locale.
std::string http_date() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[t.tm_wday % 7], t.tm_mday,
                  months[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return out;
}

// A CR or LF inside a value would end its line early and let the rest be read as another header,
// or as the body.
bool header_safe(std::string_view name, std::string_view value) {
    if (!is_token(name)) return false;
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\r' || u == '\n' || u == 0;
    });
}

// The bytes of an answer. head: a HEAD request's (the GET's headers, no body).
std::string serialize(const response& r, bool head, bool close) {
    // A 1xx would leave the client waiting for the real answer; our handlers never mean one.
    const int status = (r.status >= 200 && r.status <= 999) ? r.status : 500;
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    bool nosniff = false, dated = false, referrer = false;
    for (const auto& [name, value] : r.headers) {
        const std::string n = lower(name);
        // Framing is the layer's alone, and a header that would split the answer is never sent.
        if (n == "content-length" || n == "connection" || n == "transfer-encoding" || !header_safe(name, value)) {
            continue;
        }
        // These flags are set after the filter above, so a header that was dropped does not count
        // as given and its default is still added below.
        nosniff = nosniff || n == "x-content-type-options";
        referrer = referrer || n == "referrer-policy";
        dated = dated || n == "date";
        out += name + ": " + value + "\r\n";
    }
    if (!nosniff) out += "X-Content-Type-Options: nosniff\r\n";
    // Neither the page nor the API has a reason to tell anyone where a visitor came from.
    if (!referrer) out += "Referrer-Policy: no-referrer\r\n";
    if (!dated) out += "Date: " + http_date() + "\r\n";
    // 204 and 304 carry no body, and no length that would announce one.
    const bool bodyless = status == 204 || status == 304;
    // For a HEAD request this is still the size of the body a GET would have had, although no body
    // follows.
    if (!bodyless) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!head && !bodyless) {
        out.reserve(out.size() + r.body.size());
        out += r.body;
    }
    return out;
}

struct connection;

// What the handler threads share with the reactor: answers on their way, and the reactor's doorbell.
struct hub {
    // The shared pointer keeps the connection object alive even if the reactor closes its socket
    // before the answer is collected; take_answers() checks for that.
    struct outgoing {
        std::shared_ptr<connection> conn;
        std::string bytes;
        bool close = false;
    };
    std::mutex mu;
    std::vector<outgoing> outbox;
    bool open = true;  // false once run() has returned: later answers have nowhere to go
    int wake_fd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<std::int64_t> drain_until{0};  // steady clock, in its ticks

    // The doorbell closes with the last owner of the hub. Each exchange is an owner, so an answer
    // given late never writes to a descriptor number that has been reused.
    ~hub() {
        if (wake_fd >= 0) ::close(wake_fd);
    }
    void wake() const {
        const std::uint64_t one = 1;
        // Only ever fails when the counter is full, and then the reactor is awake already.
        [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
    }
};

// One client's socket and how far its current request has come. The reactor's map holds one
// reference, and an exchange or a queued answer may hold others, so the object can outlive its
// socket.
struct connection {
    // Shared with the threads that ask client_gone(): the reactor closes fd under mu.
    std::mutex mu;
    int fd = -1;
    bool closed = false;

    // The reactor's own.
    enum class state { head, body, waiting, writing, lingering };
    // epoll events carry this number and not a pointer. Numbers are not reused, so an event cannot
    // reach a newer connection that was given the same descriptor.
    std::uint64_t id = 0;
    // A request moves from head through body and waiting to writing; a refused one goes straight
    // to writing. After the answer the connection returns to head, or goes to lingering if it is
    // to close.
    state st = state::head;
    // Set once, by close_conn(). flush() may close the connection, so code that goes on after
    // calling it has to look here first.
    bool dead = false;
    std::string peer;
    std::string address;  // what the per-address cap counts by
    // The event mask epoll holds at present, kept so that update_events() can skip the system call
    // when nothing changes.
    std::uint32_t events = 0;
    time_point deadline = never;
    time_point started = never;  // the first byte of the request being read

    std::string in;              // bytes read and not yet taken as a request
    // This and the next few positions are offsets into in, not pointers, so they stay valid when
    // the string grows and moves. answered() sets them back to zero for the next request.
    std::size_t scan = 0;        // where the search for the head's end goes on
    std::size_t line_start = 0;  // the line being scanned
    std::size_t request_start = 0;
    bool request_line_seen = false;
    // Counted from the start of in, skipped empty lines included, so the body begins exactly here.
    std::size_t head_len = 0;
    std::size_t body_len = 0;
    request pending;  // the head parsed, its body still arriving
    bool keep = true;

    std::string out;
    // Bytes of out before this position have been sent already.
    std::size_t out_at = 0;
    // An interim 100 Continue passes through out as well. With this flag unset, flush() knows that
    // the request is still being read and does not move on to the next one.
    bool answer_queued = false;  // out ends with a final answer
    bool close_after = false;
};

// Carries one request to the handler and its answer back. The atomic answered_ lets the first
// answer through and ignores later ones, whichever threads they come from.
class exchange_impl final : public exchange {
public:
    exchange_impl(request r, bool keep, std::shared_ptr<connection> conn, std::shared_ptr<hub> h)
        : r_(std::move(r)), keep_(keep), conn_(std::move(conn)), hub_(std::move(h)) {}
    ~exchange_impl() override {
        // A handler that lets go of the exchange without answering still produces a 500. Without
        // it the connection would stay in waiting, a state that has no deadline.
        if (!answered_.exchange(true)) deliver(refusal(500, "the board could not do it", true));
    }
    const request& req() const override { return r_; }
    void answer(response r) override {
        if (!answered_.exchange(true)) deliver(std::move(r));
    }
    bool client_gone() const override {
        // The lock is held across the poll so that the reactor cannot close the descriptor, and
        // its number be reused, in the middle of the question.
        std::lock_guard lock(conn_->mu);
        if (conn_->closed) return true;
        pollfd p{conn_->fd, POLLRDHUP, 0};
        // A timeout of zero makes this a look and not a wait. A failed poll counts as the client
        // still being there.
        if (::poll(&p, 1, 0) <= 0) return false;
        // POLLIN alone is the client's next request, already sent: it is still there.
        return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

private:
    void deliver(response r) {
        // Decided before the bytes are made, because the Connection header has to agree with what
        // the reactor does afterwards; the same flag goes into the outbox.
        const bool close = r.close || !keep_ || hub_->stopping.load();
        std::string bytes = serialize(r, r_.method == "HEAD", close);
        {
            std::lock_guard lock(hub_->mu);
            if (!hub_->open) return;
            hub_->outbox.push_back({conn_, std::move(bytes), close});
        }
        // Rung after the lock is released, so the reactor does not wake only to wait for that
        // mutex.
        hub_->wake();
    }

    request r_;
    bool keep_;
    std::shared_ptr<connection> conn_;
    std::shared_ptr<hub> hub_;
    std::atomic<bool> answered_{false};
};

// The peer's address as text, and the key its connections are counted by (IPv6: its /64).
void describe_peer(const sockaddr_storage& ss, std::string* text, std::string* key) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (ss.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(ss);
        inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
        *text = *key = buf;
        return;
    }
    if (ss.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(ss);
        // An IPv4 client reaching an IPv6 socket shows up as a mapped address with the IPv4 one in
        // its last four bytes. Unwrapping it gives the same text and key as an IPv4 socket would.
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
            inet_ntop(AF_INET, reinterpret_cast<const unsigned char*>(&a.sin6_addr) + 12, buf, sizeof buf);
            *text = *key = buf;
            return;
        }
        inet_ntop(AF_INET6, &a.sin6_addr, buf, sizeof buf);
        *text = buf;
        // Zeroing the last 8 of the 16 bytes leaves the first 64 bits, so all the addresses of one
        // /64 share a count.
        in6_addr net = a.sin6_addr;
        std::memset(reinterpret_cast<unsigned char*>(&net) + 8, 0, 8);
        inet_ntop(AF_INET6, &net, buf, sizeof buf);
        *key = std::string(buf) + "/64";
        return;
    }
    *text = *key = "unknown";
}

// How a head was judged: status 0 when it is well formed.
struct verdict {
    int status = 0;
    std::string why;
};

verdict bad(std::string why = "the request is not one the board understands") { return {400, std::move(why)}; }

// The request line and headers (from the request line to the empty line) into r.
verdict parse_head(std::string_view head, request* r, bool* http10) {
    // The lines are views into head, not copies. A line may end in CRLF or in a bare LF.
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t lf = head.find('\n');
        std::string_view line = head.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        head.remove_prefix(lf == std::string_view::npos ? head.size() : lf + 1);
    }
    // "GET / HTTP/1.1", CRLF, CRLF splits into two lines, the second one empty. That empty line
    // proves the head is complete, and is then dropped so that the loop below sees headers alone.
    if (lines.size() < 2 || !lines.back().empty()) return bad();
    lines.pop_back();

    // METHOD SP target SP version, with single spaces and nothing else.
    const std::string_view line = lines.front();
    const std::size_t sp1 = line.find(' ');
    // When there is no first space, sp1 is passed on as npos; adding 1 to it would wrap to 0 and
    // search the line from its start.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return bad();
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!is_token(method)) return bad();
    if (version == "HTTP/1.0") {
        *http10 = true;
    } else if (version != "HTTP/1.1") {
        return bad();
    }
    if (target.empty() || target.front() != '/') return bad("the board takes only addresses that start with /");
    for (const char c : target) {
        if (is_control(static_cast<unsigned char>(c)) || c == '#') {
            return bad("the address holds a character it may not");
        }
    }
    r->method = method;
    r->target = target;
    // The query is cut off before decoding, so an escaped question mark (%3F) stays part of the
    // path. The query itself is kept raw for params() to decode piece by piece.
    const std::size_t q = target.find('?');
    if (q != std::string_view::npos) r->query = target.substr(q + 1);
    if (!percent_decode(target.substr(0, q), false, &r->path)) return bad("the address has a broken %-escape");
    // Checked again after decoding: %0A holds no control character as sent, but becomes one here.
    for (const char c : r->path) {
        if (is_control(static_cast<unsigned char>(c))) return bad("the address holds a character it may not");
    }

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view h = lines[i];
        // A line that starts with a space folds onto the last: readers differ on it, so none is taken.
        if (h.front() == ' ' || h.front() == '\t') return bad("a header may not be folded over lines");
        const std::size_t colon = h.find(':');
        // Requiring a token also refuses a space between the name and the colon.
        if (colon == std::string_view::npos || !is_token(h.substr(0, colon))) return bad();
        const std::string_view value = trim(h.substr(colon + 1));
        for (const char c : value) {
            const auto u = static_cast<unsigned char>(c);
            if (is_control(u) && u != '\t') return bad("a header holds a character it may not");
        }
        // Names are lowercased here once, so later lookups compare exactly. Repeated headers stay
        // separate entries in the order they came, which judge_framing() needs to notice a second
        // Content-Length.
        r->headers.emplace_back(lower(h.substr(0, colon)), std::string(value));
    }
    return {};
}

// Looks through a comma-separated list, ignoring case and padding: "keep-alive, Close" contains
// "close". The token itself has to be given in lower case.
bool has_token(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (lower(trim(list.substr(0, comma))) == token) return true;
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return false;
}

}  // namespace

// Judges the form of the head alone; the rules about length and body are in judge_framing().
// Returns 0 with an empty why when the head is well formed.
int parse_request_head(std::string_view head, request* r, std::string* why) {
    bool http10 = false;
    verdict v = parse_head(head, r, &http10);
    *why = std::move(v.why);
    return v.status;
}

// The name must be given in lower case. When a header is repeated the first one is returned, as a
// pointer into this request's own list.
const std::string* request::header(std::string_view lower_name) const {
    for (const auto& [name, value] : headers) {
        if (name == lower_name) return &value;
    }
    return nullptr;
}

// Keeps order and repeats: "a=1&&b" gives a with "1" and b with an empty value, the empty piece
// between them being skipped.
std::vector<std::pair<std::string, std::string>> request::params() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
        if (piece.empty()) continue;
        const std::size_t eq = piece.find('=');
        const std::string_view raw_name = piece.substr(0, eq);
        const std::string_view raw_value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        std::string name, value;
        // A broken escape is kept as it was sent: the router judges the value.
        if (!percent_decode(raw_name, true, &name)) name = raw_name;
        if (!percent_decode(raw_value, true, &value)) value = raw_value;
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

response refusal(int status, const std::string& why, bool close) {
    response r;
    r.status = status;
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = "{\"error\":" + json_quote(why) + "}";
    r.close = close;
    return r;
}

// Holds the reactor and the pool. pool_mu guards jobs and pool_stop; the epoll set, the listeners,
// the connections and the timers are used without a lock and so belong to the thread in run().
struct server::impl {
    limits lim;
    std::function<void(const std::string& peer, int status, const std::string& why)> refused;
    std::function<void(std::shared_ptr<exchange>)> handler;
    std::function<bool(const std::string&)> unlimited;
    std::shared_ptr<hub> h = std::make_shared<hub>();
    int ep = -1;

    // Ids in epoll's data: the doorbell, the listeners, then the connections.
    static constexpr std::uint64_t wake_id = 0;
    // Leaves 1 to 65535 for listeners, so an event's id tells by its range what it is about.
    static constexpr std::uint64_t first_conn_id = 1 << 16;
    std::vector<int> listeners;  // listener i has id i + 1
    std::uint64_t next_id = first_conn_id;
    std::unordered_map<std::uint64_t, std::shared_ptr<connection>> conns;
    // Open connections by address key. An entry is removed when it falls to zero, so the map holds
    // only addresses connected now.
    std::unordered_map<std::string, int> per_address;
    // No later than the earliest deadline of any connection. It may be too early, since deadlines
    // also move back; such a sweep closes nothing and works out the time anew.
    time_point next_sweep = never;
    time_point accept_resume = never;  // accepting paused (out of descriptors) until then
    bool draining = false;

    std::mutex pool_mu;
    std::condition_variable pool_cv;
    std::deque<std::shared_ptr<exchange>> jobs;
    bool pool_stop = false;
    std::vector<std::thread> pool;

    impl(limits l, std::function<void(std::shared_ptr<exchange>)> f, std::function<bool(const std::string&)> u)
        : lim(l), handler(std::move(f)), unlimited(std::move(u)) {
        ep = epoll_create1(EPOLL_CLOEXEC);
        h->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (ep < 0 || h->wake_fd < 0) {
            // A constructor that throws gets no destructor call, so ep has to be closed by hand.
            // The doorbell is closed by the hub's own destructor.
            if (ep >= 0) ::close(ep);
            throw std::system_error(errno, std::generic_category(), "the board cannot start its connection loop");
        }
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = wake_id;
        epoll_ctl(ep, EPOLL_CTL_ADD, h->wake_fd, &e);
        // The threads start last, once everything they use exists, and there is at least one even
        // if the limit says zero or less.
        for (int i = 0; i < std::max(1, lim.handler_threads); ++i) pool.emplace_back([this] { work(); });
    }

    ~impl() {
        {
            std::lock_guard lock(pool_mu);
            pool_stop = true;
        }
        pool_cv.notify_all();
        // Waits for handlers already running to return. Requests still queued are not started,
        // because work() looks at pool_stop first.
        for (auto& t : pool) t.join();
        // Needed even if run() was never called, and does nothing the second time. It comes before
        // jobs.clear() because each dropped exchange answers with a 500 as it dies, and the closed
        // hub discards that.
        close_everything();
        jobs.clear();
        ::close(ep);
    }

    void work() {
        for (;;) {
            std::shared_ptr<exchange> x;
            {
                std::unique_lock lock(pool_mu);
                pool_cv.wait(lock, [this] { return pool_stop || !jobs.empty(); });
                if (pool_stop) return;
                // The job is taken out under the lock, but the handler runs without it, so the
                // other threads can go on taking work.
                x = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                // The handler may keep a copy of x and answer later from another thread. If it
                // keeps none, the last reference goes at the end of this round and the destructor
                // answers for it.
                handler(x);
            } catch (const std::exception& e) {
                journal::write("error", {{"message", std::string("a request failed: ") + e.what()}});
                // Has no effect if the handler had answered before it threw.
                x->answer(refusal(500, "the board could not do it", true));
            } catch (...) {
                journal::write("error", {{"message", "a request failed"}});
                x->answer(refusal(500, "the board could not do it", true));
            }
        }
    }

    // Returns the port in use, which matters when port is 0 and the kernel picks one, or -1 if
    // nothing could be bound. It changes listeners without a lock, so it belongs before run().
    int bind(const std::string& host, int port) {
        addrinfo hints{};  // any family: IPv4 and IPv6 both
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port);
        if (port < 0 || port > 65535 ||
            getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
            return -1;
        }
        int bound = -1;
        // Stops at the first address that can be bound, so one call adds at most one listener even
        // if the host name has several addresses.
        for (addrinfo* a = found; a != nullptr && bound < 0; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            // SO_REUSEPORT never: with it a second board could take half this one's clients.
            const int yes = 1;
            // Lets a restarted board bind its port again while connections of the last run are
            // still in TIME_WAIT.
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
                ::close(fd);
                continue;
            }
            bound = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(ss).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(ss).sin_port);
            listeners.push_back(fd);
            epoll_event e{};
            e.events = EPOLLIN;
            // Taken after the push, so the size is the new listener's index plus one, the id
            // on_event() turns back into an index.
            e.data.u64 = listeners.size();
            epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
        }
        freeaddrinfo(found);
        return bound;
    }

    void shutdown(double drain_seconds) {
        // Atomics and a write(): nothing here may take a lock a signal could have interrupted.
        h->drain_until.store(after(clock_type::now(), drain_seconds).time_since_epoch().count());
        // Stored after the deadline, so a reactor that sees stopping also finds the time until
        // which it may drain.
        h->stopping.store(true);
        h->wake();
    }

    void run() {
        std::vector<epoll_event> events(256);
        for (;;) {
            const time_point now = clock_type::now();
            if (h->stopping.load() && !draining) begin_drain();
            if (draining) {
                // Draining ends when no answer is owed any more or when the time is up, whichever
                // is first; what remains is closed after the loop.
                const time_point until{clock_type::duration(h->drain_until.load())};
                if (in_flight() == 0 || now >= until) break;
            }
            time_point wake_at = std::min(next_sweep, accept_resume);
            if (draining) wake_at = std::min(wake_at, time_point{clock_type::duration(h->drain_until.load())});
            int timeout = -1;
            if (wake_at != never) {
                // Rounded up, so 0.4 ms becomes 1. Rounding down would give 0 and spin the loop
                // until the deadline had passed.
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake_at - now).count();
                // A wait cut to 60 seconds just goes round the loop once more and works out the
                // rest.
                timeout = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
            }
            const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), timeout);
            // An interrupting signal leaves n at -1, so the loop over events is skipped and the
            // round goes on to notice a shutdown.
            if (n < 0 && errno != EINTR) {
                journal::write("error", {{"message", std::string("epoll_wait: ") + std::strerror(errno)}});
                break;
            }
            for (int i = 0; i < n; ++i) on_event(events[static_cast<std::size_t>(i)]);
            // Collected every round, not just after the doorbell. Events come first, so a client
            // that has hung up is closed before its answer is looked at.
            take_answers();
            const time_point later = clock_type::now();
            if (later >= next_sweep) sweep(later);
            if (later >= accept_resume) resume_accepting();
        }
        close_everything();
    }

    // Ends the hub first, under its lock, so no answer can enter the outbox after it is emptied.
    void close_everything() {
        {
            std::lock_guard lock(h->mu);
            h->open = false;
            h->outbox.clear();
        }
        while (!conns.empty()) close_conn(*conns.begin()->second);
        for (const int fd : listeners) {
            if (fd >= 0) ::close(fd);
        }
        // The -1 marks keep a second call from closing descriptor numbers that may belong to
        // something else by then.
        std::fill(listeners.begin(), listeners.end(), -1);
    }

    // Counts connections that are owed an answer. Those still sending a request, or lingering
    // after their last answer, do not hold up a shutdown.
    std::size_t in_flight() const {
        std::size_t n = 0;
        for (const auto& [id, c] : conns) {
            n += (c->st == connection::state::waiting || c->st == connection::state::writing) ? 1 : 0;
        }
        return n;
    }

    void begin_drain() {
        draining = true;
        for (int& fd : listeners) {
            if (fd < 0) continue;
            epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
            ::close(fd);
            // The slot stays in the vector as -1, so that index and id still match for the others.
            fd = -1;
        }
        // Otherwise an accept pause running out during the drain would have the loop resume
        // accepting.
        accept_resume = never;
        // Gathered first and closed afterwards, because close_conn() erases from the map this loop
        // walks.
        std::vector<connection*> idle;
        for (const auto& [id, c] : conns) {
            if (c->st != connection::state::waiting && c->st != connection::state::writing) idle.push_back(c.get());
        }
        for (connection* c : idle) close_conn(*c);
    }

    void on_event(const epoll_event& e) {
        if (e.data.u64 == wake_id) {
            // Reading sets the eventfd's counter back to zero; left unread it would make every
            // epoll_wait return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(h->wake_fd, &count, sizeof count);
            return;
        }
        if (e.data.u64 < first_conn_id) {
            const std::size_t i = static_cast<std::size_t>(e.data.u64 - 1);
            if (i < listeners.size() && listeners[i] >= 0) accept_from(listeners[i]);
            return;
        }
        const auto it = conns.find(e.data.u64);
        if (it == conns.end()) return;
        // close_conn() drops the map's reference, so this one keeps the object valid until the
        // function is done with it.
        const std::shared_ptr<connection> keep_alive_here = it->second;
        connection& c = *keep_alive_here;
        if ((e.events & (EPOLLHUP | EPOLLERR)) != 0) return close_conn(c);
        // A client that closes its sending side while the handler works is treated as gone. The
        // handler is not interrupted; its answer is dropped in take_answers().
        if (c.st == connection::state::waiting && (e.events & EPOLLRDHUP) != 0) return close_conn(c);
        if ((e.events & EPOLLOUT) != 0) {
            flush(c);
            if (c.dead) return;
        }
        if ((e.events & EPOLLIN) != 0) {
            if (c.st == connection::state::lingering) {
                discard(c);
            } else if (c.st == connection::state::head || c.st == connection::state::body) {
                read_request(c);
            }
        }
    }

    void accept_from(int listener) {
        // A bounded batch: a flood of connections still lets the open ones be served in between.
        for (int k = 0; k < 64; ++k) {
            sockaddr_storage ss{};
            socklen_t len = sizeof ss;
            const int fd = accept4(listener, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // ECONNABORTED means that client left before it was accepted; the next in the
                // queue is tried.
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pause_accepting();
                return;
            }
            std::string peer, key;
            describe_peer(ss, &peer, &key);
            // Creates the entry with a count of 0 for a new address. The reference remains good
            // while other entries come and go.
            int& from_here = per_address[key];
            // An unlimited peer escapes the cap per address but not the cap on all connections.
            // The question is put with the full address, not the /64 key.
            const bool too_many_here =
                from_here >= lim.connections_per_address && !(unlimited && unlimited(peer));
            if (too_many_here || conns.size() >= static_cast<std::size_t>(std::max(0, lim.connections))) {
                // Removes the entry the lookup above has just made, so clients turned away leave
                // nothing behind.
                if (from_here == 0) per_address.erase(key);
                turn_away(fd, peer, too_many_here);
                continue;
            }
            ++from_here;
            const int yes = 1;
            // Small answers go out at once and do not wait for the client to acknowledge earlier
            // data.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            auto c = std::make_shared<connection>();
            c->fd = fd;
            c->id = next_id++;
            c->peer = std::move(peer);
            c->address = std::move(key);
            // A client that connects and says nothing is idle from the start.
            set_deadline(*c, after(clock_type::now(), lim.idle_seconds));
            conns.emplace(c->id, c);
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = c->id;
            c->events = EPOLLIN;
            epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
        }
    }

    void turn_away(int fd, const std::string& peer, bool per_address_cap) {
        // Written once, without waiting and without reading: this client gets nothing more of the board.
        const std::string why = per_address_cap ? "too many connections from your address; close some first"
                                                : "the board is busy; try again shortly";
        if (refused) refused(peer, 503, why);
        response r = refusal(503, why, true);
        r.headers.emplace_back("Retry-After", "5");
        const std::string bytes = serialize(r, false, true);
        // A single attempt: whatever the socket does not take at once is lost, and the result is
        // ignored because the connection closes either way.
        [[maybe_unused]] const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
    }

    void pause_accepting() {
        // Out of descriptors: the listener would wake the loop at once, forever; it rests a moment instead.
        for (const int fd : listeners) {
            if (fd >= 0) epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        }
        // run() counts this time in its timeout, so accepting resumes after a tenth of a second
        // even if nothing else happens.
        accept_resume = after(clock_type::now(), 0.1);
    }

    void resume_accepting() {
        accept_resume = never;
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i] < 0) continue;
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = i + 1;
            epoll_ctl(ep, EPOLL_CTL_ADD, listeners[i], &e);
        }
    }

    // Deadlines that may bring the next sweep forward must be set through here, or the loop could
    // sleep past them. Setting c.deadline to never directly is fine, since that needs no wake-up.
    void set_deadline(connection& c, time_point t) {
        c.deadline = t;
        next_sweep = std::min(next_sweep, t);
    }

    void update_events(connection& c) {
        std::uint32_t want = 0;
        switch (c.st) {
            case connection::state::head:
            case connection::state::body:
            case connection::state::lingering: want = EPOLLIN; break;
            // Nothing is read while the handler works: only a hang-up is watched for.
            case connection::state::waiting: want = EPOLLRDHUP; break;
            // While an answer is being written nothing is read, so a client's further requests
            // wait in the kernel's buffer.
            case connection::state::writing: break;
        }
        // Asked for only while bytes remain. A socket with room is always writable, and would
        // otherwise wake the loop without end.
        if (c.out_at < c.out.size()) want |= EPOLLOUT;
        if (want == c.events) return;
        c.events = want;
        epoll_event e{};
        e.events = want;
        e.data.u64 = c.id;
        epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &e);
    }

    void close_conn(connection& c) {
        if (c.dead) return;
        c.dead = true;
        epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
        {
            std::lock_guard lock(c.mu);
            // Set under the mutex together with the close, so client_gone() either polls a
            // descriptor that is still open or sees this flag.
            c.closed = true;
            ::close(c.fd);
        }
        const auto it = per_address.find(c.address);
        if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
        const std::uint64_t id = c.id;
        conns.erase(id);  // may free c: nothing touches it after this
    }

    void read_request(connection& c) {
        // For a head, one byte more than allowed is read so that scan_head() can tell too large
        // from just fitting. For a body the cap is its exact end, which leaves a following request
        // in the kernel.
        const std::size_t cap = c.st == connection::state::head ? lim.max_head + 1 : c.head_len + c.body_len;
        // Enough has arrived already. Going on would mean a recv of zero bytes, whose result of 0
        // looks like the client leaving.
        if (c.in.size() >= cap) return advance(c);
        const std::size_t want = std::min(read_chunk, cap - c.in.size());
        const std::size_t had = c.in.size();
        c.in.resize(had + want);
        const ssize_t n = ::recv(c.fd, c.in.data() + had, want, MSG_DONTWAIT);
        // Cuts the string back to the bytes that arrived; on an error that is none.
        c.in.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0) return close_conn(c);  // the client left: nobody to answer
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            return close_conn(c);
        }
        // The clock starts at the request's first byte and is not renewed by later ones, so
        // sending slowly does not win more time.
        if (c.started == never) {
            c.started = clock_type::now();
            set_deadline(c, after(c.started, lim.head_seconds));
        }
        advance(c);
    }

    // Looks for the end of the head in what has arrived, from where the last look stopped.
    // Returns 0 to wait for more, -1 when the head is whole (head_len set), or the status to refuse with.
    int scan_head(connection& c) {
        for (;;) {
            const char* base = c.in.data();
            const std::size_t size = c.in.size();
            // Resumes at scan, so each byte is searched once however small the pieces in which the
            // head arrives.
            const void* lf = c.scan < size ? std::memchr(base + c.scan, '\n', size - c.scan) : nullptr;
            if (lf == nullptr) {
                c.scan = size;
                // +1: the line's CR may have come without its LF yet.
                if (!c.request_line_seen && size - c.line_start > lim.max_target + 1) return 414;
                if (size > lim.max_head) return 431;
                return 0;
            }
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
            std::size_t len = at - c.line_start;
            // The CR of a CRLF does not count towards the length, and a line holding nothing else
            // counts as empty.
            if (len > 0 && base[at - 1] == '\r') --len;
            c.scan = at + 1;
            if (!c.request_line_seen) {
                if (len > lim.max_target) return 414;
                if (len > 0) {
                    c.request_line_seen = true;
                    c.request_start = c.line_start;
                }
                // Empty lines before a request are skipped (some clients end a body with an extra CRLF).
            } else if (len == 0) {
                c.head_len = at + 1;
                return c.head_len > lim.max_head ? 431 : -1;
            }
            c.line_start = at + 1;
            // Skipped empty lines count as well, so a client cannot send them without end.
            if (c.line_start > lim.max_head) return 431;
        }
    }

    void advance(connection& c) {
        if (c.st == connection::state::head) {
            const int scanned = scan_head(c);
            // After a finished answer the event mask is still the one for writing, so it has to be
            // set to reading here too.
            if (scanned == 0) return update_events(c);
            if (scanned > 0) return refuse(c, scanned, scanned == 414 ? "the address is too long"
                                                        : "the request's headers are larger than the board takes");
            request r;
            bool http10 = false;
            verdict v = parse_head(std::string_view(c.in).substr(c.request_start, c.head_len - c.request_start), &r,
                                   &http10);
            if (v.status == 0) v = judge_framing(r, &c.body_len);
            if (v.status != 0) {
                // Kept so that refuse() can see the method and leave out the body for a HEAD
                // request.
                c.pending = std::move(r);
                return refuse(c, v.status, v.why);
            }
            // An HTTP/1.0 connection closes after its answer, even if the client asked for
            // keep-alive.
            c.keep = !http10;
            for (const auto& [name, value] : r.headers) {
                if (name == "connection" && has_token(value, "close")) c.keep = false;
            }
            r.peer = c.peer;
            c.pending = std::move(r);
            c.st = connection::state::body;
            const std::string* expect = c.pending.header("expect");
            // HTTP/1.0 clients were never promised a 100.
            if (expect != nullptr && !http10 && c.body_len > c.in.size() - c.head_len) {
                c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                flush(c);
                if (c.dead) return;
            }
            // With 1000000 bytes announced and a floor of 10000 bytes a second, the body adds 100
            // seconds to the head's time, both counted from the first byte.
            const double body_seconds = static_cast<double>(c.body_len) / std::max(1.0, lim.body_bytes_per_second);
            set_deadline(c, after(c.started, lim.head_seconds + body_seconds));
        }
        // Not an else: a body that arrived together with its head is handled in the same call, and
        // so is a request without one.
        if (c.st == connection::state::body) {
            if (c.in.size() < c.head_len + c.body_len) return update_events(c);
            c.pending.body = c.in.substr(c.head_len, c.body_len);
            // What stays behind is the start of the client's next request, which answered() takes
            // up later.
            c.in.erase(0, c.head_len + c.body_len);
            // A large body's room is given back while the handler works.
            if (c.in.capacity() > 2 * read_chunk) c.in.shrink_to_fit();
            c.st = connection::state::waiting;
            // No time limit applies while the handler works; only the client hanging up, a failed
            // socket or the end of run() closes the connection now.
            c.deadline = never;
            update_events(c);
            auto x = std::make_shared<exchange_impl>(std::move(c.pending), c.keep, conns.at(c.id), h);
            c.pending = request();
            {
                std::lock_guard lock(pool_mu);
                jobs.push_back(std::move(x));
            }
            pool_cv.notify_one();
        }
    }

    // How the body comes (Content-Length alone), and what the client expects of us.
    verdict judge_framing(const request& r, std::size_t* body_len) const {
        // Refused even beside a Content-Length, so that a single header says where the body ends.
        if (r.header("transfer-encoding") != nullptr) {
            return {411, "send the record with its length (Content-Length), not in chunks"};
        }
        const std::string* length = nullptr;
        for (const auto& [name, value] : r.headers) {
            if (name != "content-length") continue;
            // A second one is refused even if both give the same number.
            if (length != nullptr) return bad("give Content-Length once");
            length = &value;
        }
        *body_len = 0;
        if (length != nullptr) {
            if (length->empty() ||
                !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
                return bad("Content-Length is a number of bytes");
            }
            // All digits but too long to count is simply too large.
            const unsigned long long n = length->size() > 18 ? ~0ULL : std::stoull(*length);
            if (n > lim.max_body) return {413, "the record is larger than the board takes"};
            *body_len = static_cast<std::size_t>(n);
        }
        // For other methods a missing Content-Length means an empty body and is not an error.
        const bool bodiless = r.method == "GET" || r.method == "HEAD" || r.method == "OPTIONS" || r.method == "DELETE";
        if (*body_len > 0 && bodiless) {
            return bad("a " + r.method + " request carries no body");
        }
        for (const auto& [name, value] : r.headers) {
            if (name == "expect" && lower(value) != "100-continue") {
                return {417, "the board expects only 100-continue"};
            }
        }
        return {};
    }

    // The layer's own answer to a request it will not hand on; the connection closes after it.
    void refuse(connection& c, int status, const std::string& why) {
        if (refused) refused(c.peer, status, why);
        // Before the head has been parsed the method is still empty, so a 414 or 431 is sent with
        // its body.
        std::string bytes = serialize(refusal(status, why, true), c.pending.method == "HEAD", true);
        // Nothing more of this connection is ever read as a request.
        c.in.clear();
        c.in.shrink_to_fit();
        queue_answer(c, std::move(bytes), true);
    }

    void queue_answer(connection& c, std::string&& bytes, bool close) {
        // Set before flush(), which may finish the whole answer at once and move the state on
        // again.
        c.st = connection::state::writing;
        // A large answer is moved, not copied, when nothing else waits to be written.
        if (c.out_at == c.out.size()) {
            c.out = std::move(bytes);
            c.out_at = 0;
        } else {
            // Part of a 100 Continue may still be unsent; the answer has to follow it, not replace
            // it.
            c.out += bytes;
        }
        c.answer_queued = true;
        c.close_after = close;
        // The page's largest files reach a phone on a slow link too: the
        // time grows with the answer.
        const double sending = static_cast<double>(c.out.size() - c.out_at) / std::max(1.0, lim.write_bytes_per_second);
        set_deadline(c, after(clock_type::now(), lim.write_seconds + sending));
        flush(c);
    }

    void take_answers() {
        std::vector<hub::outgoing> ready;
        {
            std::lock_guard lock(h->mu);
            // Swapped out whole, so the lock is held for a moment and handlers are not kept
            // waiting while answers are written.
            ready.swap(h->outbox);
        }
        for (auto& a : ready) {
            connection& c = *a.conn;
            // The client left while the handler worked, and its answer is dropped here.
            if (c.dead || c.st != connection::state::waiting) continue;
            queue_answer(c, std::move(a.bytes), a.close);
        }
    }

    // Writes as much as the socket takes without waiting. When the socket is full the rest stays
    // in out and EPOLLOUT brings the loop back here. The connection may be closed on return.
    void flush(connection& c) {
        while (c.out_at < c.out.size()) {
            const ssize_t n =
                ::send(c.fd, c.out.data() + c.out_at, c.out.size() - c.out_at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c.out_at += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (errno == EINTR) continue;
                return update_events(c);
            }
            // MSG_NOSIGNAL turns the signal for a broken connection into an error, which ends up
            // here.
            return close_conn(c);  // the client reset or left mid-answer
        }
        c.out.clear();
        c.out_at = 0;
        if (c.answer_queued) {
            c.answer_queued = false;
            return answered(c);
        }
        update_events(c);
    }

    void answered(connection& c) {
        // draining covers an answer that was marked keep-alive before the shutdown began.
        if (c.close_after || draining) {
            ::shutdown(c.fd, SHUT_WR);
            // The sending side is shut already, so the client sees the end of the answer. The
            // socket stays open for reading until the client closes or the linger time is over.
            c.st = connection::state::lingering;
            set_deadline(c, after(clock_type::now(), linger_seconds));
            return update_events(c);
        }
        // The next request, which may have come already (pipelined).
        c.st = connection::state::head;
        c.scan = c.line_start = c.request_start = c.head_len = c.body_len = 0;
        c.request_line_seen = false;
        if (c.in.empty()) {
            c.started = never;
            set_deadline(c, after(clock_type::now(), lim.idle_seconds));
            return update_events(c);
        }
        // Time spent on the previous answer is not charged to a request that was already waiting.
        c.started = clock_type::now();
        set_deadline(c, after(c.started, lim.head_seconds));
        // This does not nest deeper with each pipelined request: the next one ends up waiting for
        // more bytes, waiting for a handler, or refused with a close.
        advance(c);
    }

    void discard(connection& c) {
        char scrap[16384];
        // One read for each event is enough, since epoll reports the socket again while bytes
        // remain.
        const ssize_t n = ::recv(c.fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) close_conn(c);
    }

    void sweep(time_point now) {
        // Rebuilt from the connections that are not yet due; those handled below lower it again
        // through set_deadline() if they get a new deadline.
        next_sweep = never;
        // Collected before acting, since closing one erases it from the map; the shared pointers
        // keep the objects alive meanwhile.
        std::vector<std::shared_ptr<connection>> due;
        for (const auto& [id, c] : conns) {
            if (c->deadline <= now) {
                due.push_back(c);
            } else {
                next_sweep = std::min(next_sweep, c->deadline);
            }
        }
        for (const auto& c : due) {
            if (c->dead) continue;
            switch (c->st) {
                case connection::state::head:
                    // No byte of a request yet: an idle connection, closed without a word.
                    if (c->started == never) {
                        close_conn(*c);
                        break;
                    }
                    [[fallthrough]];
                case connection::state::body: refuse(*c, 408, "the request took too long to arrive"); break;
                case connection::state::waiting: c->deadline = never; break;
                case connection::state::writing:
                // Covers a client too slow to take its answer and one whose linger time has run
                // out; neither is sent anything more.
                case connection::state::lingering: close_conn(*c); break;
            }
        }
    }
};

server::server(limits l, std::function<void(std::shared_ptr<exchange>)> handler,
               std::function<bool(const std::string& peer)> unlimited)
    : p_(std::make_unique<impl>(l, std::move(handler), std::move(unlimited))) {}

// Defined here and not in the header because destroying the unique_ptr needs the complete impl.
server::~server() = default;

// The reactor calls this function without a lock, so it has to be set before run() starts.
void server::on_refusal(std::function<void(const std::string&, int, const std::string&)> told) {
    p_->refused = std::move(told);
}

int server::bind(const std::string& host, int port) { return p_->bind(host, port); }

// Blocks the calling thread, which becomes the reactor, until a shutdown has drained or epoll
// fails.
void server::run() { p_->run(); }

void server::shutdown(double drain_seconds) { p_->shutdown(drain_seconds); }

}  // namespace board::http
