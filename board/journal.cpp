#include "journal.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace board::journal {

std::string now() {
    const auto t = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return out;
}

std::string text_of(const line& l) {
    return l.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void write(const std::string& event, line fields) {
    line l = line::object();
    l["time"] = now();
    l["event"] = event;
    for (auto& [k, v] : fields.items()) l[k] = std::move(v);
    const std::string text = text_of(l) + "\n";
    // One write a line, under a lock: lines from two threads never mix.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(2, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to log: the board goes on
        done += static_cast<std::size_t>(n);
    }
}

namespace {

bool url(const std::string& s) { return s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0; }

// From a value's first byte in s at `at`, its end: a quoted one ('...' with
// \' and \\ inside) or up to the next of stops.
std::size_t value_end(const std::string& s, std::size_t at, const char* stops) {
    if (at < s.size() && s[at] == '\'') {
        for (std::size_t i = at + 1; i < s.size(); ++i) {
            if (s[i] == '\\') {
                ++i;
            } else if (s[i] == '\'') {
                return i + 1;
            }
        }
        return s.size();
    }
    const std::size_t end = s.find_first_of(stops, at);
    return end == std::string::npos ? s.size() : end;
}

// Every "password" key's value, as keys are in a query (&k=v) or a keyword
// string (k = v, spaces between).
std::string hide_passwords(std::string s, bool query) {
    std::string lower = s;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = lower.find("password"); at != std::string::npos; at = lower.find("password", at + 1)) {
        // A key starts the string or follows a separator; sslpassword (a
        // client key's) is as secret.
        std::size_t key = at;
        if (key >= 3 && lower.compare(key - 3, 3, "ssl") == 0) key -= 3;
        const auto separator = [&](char c) {
            return query ? c == '?' || c == '&' : std::isspace(static_cast<unsigned char>(c)) != 0;
        };
        if (key > 0 && !separator(s[key - 1])) continue;
        std::size_t eq = at + 8;
        while (!query && eq < s.size() && std::isspace(static_cast<unsigned char>(s[eq])) != 0) ++eq;
        if (eq >= s.size() || s[eq] != '=') continue;
        std::size_t v = eq + 1;
        while (!query && v < s.size() && std::isspace(static_cast<unsigned char>(s[v])) != 0) ++v;
        const std::size_t end = query ? value_end(s, v, "&#") : value_end(s, v, " \t\r\n");
        if (end < from) continue;
        out += s.substr(from, v - from) + "***";
        from = end;
        at = end == 0 ? 0 : end - 1;
    }
    out += s.substr(from);
    return out;
}

}  // namespace

std::string redact(const std::string& where) {
    if (!url(where)) {
        // A keyword string ("host=... password=...") or a file name.
        return where.find('=') == std::string::npos ? where : hide_passwords(where, false);
    }
    std::string s = where;
    const std::size_t authority = s.find("://") + 3;
    // The user part ends at an '@'; a password may hold '@', '/' or '?' itself,
    // so it is taken to the last one: too much hidden rather than too little.
    const std::size_t at = s.rfind('@');
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = s.find(':', authority);
        if (colon != std::string::npos && colon < at) s = s.substr(0, colon + 1) + "***" + s.substr(at);
    }
    const std::size_t q = s.find('?');
    if (q != std::string::npos) s = s.substr(0, q) + hide_passwords(s.substr(q), true);
    return s;
}

}  // namespace board::journal
