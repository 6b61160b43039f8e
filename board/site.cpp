#include "site.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>

namespace board {
namespace {

using http::lower;
using http::trim;

struct file_type {
    const char* extension;
    const char* type;
    bool compressible;  // the build leaves X.gz and X.br beside it
};

// What the page is made of; browsers refuse a module or wasm sent as anything else.
constexpr file_type types[] = {
    {"html", "text/html; charset=utf-8", true},
    {"js", "text/javascript", true},
    {"mjs", "text/javascript", true},
    {"css", "text/css", true},
    {"json", "application/json", true},
    {"wasm", "application/wasm", true},
    {"webmanifest", "application/manifest+json", true},
    {"svg", "image/svg+xml", true},
    {"txt", "text/plain; charset=utf-8", true},
    {"data", "application/octet-stream", true},
    {"png", "image/png", false},
    {"ico", "image/x-icon", false},
    // Asked for by name, a compressed copy is the file it is.
    {"gz", "application/gzip", false},
};

const file_type* type_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    for (const auto& t : types) {
        if (extension == t.extension) return &t;
    }
    return nullptr;
}

// Symlinks and all resolved, or "" when nothing is there.
std::string real_path(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool under(const std::string& inner, const std::string& root) {
    if (inner == root) return true;
    // The slash makes the prefix end with a whole name: "/srv/page-old" is not under "/srv/page".
    // root must not be empty, for back() to be valid; serve_site() sees to that.
    const std::string prefix = root.back() == '/' ? root : root + "/";
    return inner.compare(0, prefix.size(), prefix) == 0;
}

// Only plain names between the slashes: no way up, no hidden files (.git, .env), no second separator.
bool plain_path(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
    // at is where a segment starts. "/docs/" passes: after "docs" at is 6, the length, and the
    // loop ends. In "/a//b" the second segment starts and ends at 3, so it is refused.
    for (std::size_t at = 1; at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end == at || path[at] == '.') return false;
        at = end + 1;
    }
    return true;
}

// A regular file, opened (never through a symlink at its last name), or -1.
int open_file(const std::string& path, struct stat* st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file's bytes, and closes it.
std::string read_and_close(int fd, const struct stat& st) {
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // shorter than it was a moment ago: what there is, is sent
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

bool newer(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Bytes outside the plain set become '%' and two hex digits: a space, 0x20, gives %20. This also
// keeps a line break in a name from ending the header it is put in.
std::string escape_path(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// A q-value as RFC 9110 writes it (0, 0.5, 1.000), or -1.
double qvalue(std::string_view v) {
    if (v.empty() || v.size() > 5 || (v[0] != '0' && v[0] != '1')) return -1;
    double q = v[0] - '0', scale = 0.1;
    if (v.size() > 1) {
        if (v[1] != '.') return -1;
        for (std::size_t i = 2; i < v.size(); ++i) {
            if (v[i] < '0' || v[i] > '9') return -1;
            q += (v[i] - '0') * scale;
            scale /= 10;
        }
    }
    return q > 1 ? -1 : q;
}

// How much a request's Accept-Encoding takes each coding the site has: 0 is refused. No header takes
// the file as it is and nothing else; identity is taken unless refused by name or by "*;q=0".
struct accepted {
    double br = 0, gzip = 0, identity = 1;
};

accepted accepted_codings(const std::string* header) {
    accepted a;
    if (header == nullptr) return a;
    double br = -1, gzip = -1, identity = -1, star = -1;
    std::string_view rest = *header;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        const std::size_t semi = item.find(';');
        const std::string coding = lower(trim(item.substr(0, semi)));
        double q = 1;
        for (std::string_view params = semi == std::string_view::npos ? "" : item.substr(semi + 1); !params.empty();) {
            const std::size_t next = params.find(';');
            const std::string_view param = trim(params.substr(0, next));
            params.remove_prefix(next == std::string_view::npos ? params.size() : next + 1);
            // A q that cannot be read takes nothing, rather than everything.
            if (param.size() >= 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                q = qvalue(trim(param.substr(2)));
                if (q < 0) q = 0;
            }
        }
        if (coding == "br") br = q;
        else if (coding == "gzip" || coding == "x-gzip") gzip = q;
        else if (coding == "identity") identity = q;
        else if (coding == "*") star = q;
    }
    a.br = br >= 0 ? br : star >= 0 ? star : 0;
    a.gzip = gzip >= 0 ? gzip : star >= 0 ? star : 0;
    a.identity = identity >= 0 ? identity : star >= 0 ? star : 1;
    return a;
}

std::string http_date(std::time_t when) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm t{};
    gmtime_r(&when, &t);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[t.tm_wday % 7], t.tm_mday,
                  months[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return out;
}

// An IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), or -1: the obsolete forms only cost a full answer.
std::time_t parse_http_date(const std::string& text) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    if (text.size() != 29 ||
        std::sscanf(text.c_str(), "%*3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d GMT%n", &day, month, &year, &hour,
                    &minute, &second, &used) != 6 ||
        used != 29) {
        return -1;
    }
    const char* at = std::strstr(months, month);
    if (at == nullptr || (at - months) % 3 != 0) return -1;
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = static_cast<int>((at - months) / 3);
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return ::timegm(&t);
}

// If-None-Match holds this tag (compared weakly, as for a GET), or "*".
bool tag_listed(const std::string& header, const std::string& tag) {
    std::string_view rest = header;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = trim(rest.substr(0, comma));
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        if (item == "*") return true;
        if (item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == tag) return true;
    }
    return false;
}

std::string base64(const unsigned char* bytes, int n) {
    std::string out(static_cast<std::size_t>(4 * ((n + 2) / 3)) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, n);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string csp_hash(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return "'sha256-" + base64(digest, static_cast<int>(size)) + "'";
}

// What index.html's <meta name=NAME content="..."> holds, or "".
std::string meta(const std::string& page, const std::string& name) {
    const std::string start = "<meta name=\"" + name + "\" content=\"";
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return "";
    const std::size_t from = at + start.size(), end = page.find('"', from);
    return end == std::string::npos ? "" : page.substr(from, end - from);
}

// The origin of the board setting's address when it is another site's ("https://board.example:8443"),
// or "": the page's own origin, or anything that is not a plain http(s) address.
std::string other_origin(const std::string& address) {
    std::size_t scheme = 0;
    if (address.rfind("https://", 0) == 0) scheme = 8;
    else if (address.rfind("http://", 0) == 0) scheme = 7;
    else return "";
    std::size_t end = address.find_first_of("/?#", scheme);
    if (end == std::string::npos) end = address.size();
    if (end == scheme) return "";
    for (std::size_t i = scheme; i < end; ++i) {
        const char c = address[i];
        const bool host_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!host_char) return "";  // userinfo, spaces, quotes: no part of a policy
    }
    return address.substr(0, end);
}

// The hashes of the page's inline blocks of one tag (<style>, or <script> without src), for the policy.
std::string inline_hashes(const std::string& page, const std::string& tag) {
    std::string out;
    const std::string open = "<" + tag, close = "</" + tag + ">";
    for (std::size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const std::size_t head_end = page.find('>', at);
        if (head_end == std::string::npos) break;
        const std::string head = page.substr(at, head_end - at);
        if (head.size() > open.size() && head[open.size()] != ' ' && head[open.size()] != '\t' &&
            head[open.size()] != '\n') {
            continue;  // <scripts>, <styles>: another tag
        }
        if (tag == "script" && head.find(" src=") != std::string::npos) continue;
        const std::size_t body_end = page.find(close, head_end);
        if (body_end == std::string::npos) break;
        out += " " + csp_hash(std::string_view(page).substr(head_end + 1, body_end - head_end - 1));
    }
    return out;
}

struct page_facts {
    std::string build;   // the build named in index.html, "" when none
    std::string policy;  // the Content-Security-Policy fitted to it
};

// What the site's index.html says of the site, read again only when the file changes.
page_facts facts_of(const std::string& base) {
    static std::mutex mutex;
    static std::string cached_base;
    static struct stat cached {};
    static page_facts cached_facts;
    struct stat st {};
    const int fd = open_file(base + "/index.html", &st);
    std::lock_guard lock(mutex);
    if (fd >= 0 && cached_base == base && st.st_ino == cached.st_ino && st.st_dev == cached.st_dev &&
        st.st_size == cached.st_size && !newer(st, cached) && !newer(cached, st)) {
        ::close(fd);
        return cached_facts;
    }
    const std::string page = fd >= 0 ? read_and_close(fd, st) : std::string();
    page_facts f;
    f.build = meta(page, "bramblejack-build");
    if (f.build.find_first_not_of("0123456789abcdef") != std::string::npos) f.build.clear();
    const std::string board = other_origin(meta(page, "bramblejack-board"));
    // The page's scripts, its wasm, its styles and icons are its own; it talks to its own origin and its
    // board; nothing may frame it.
    f.policy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'" + inline_hashes(page, "script") +
               "; style-src 'self'" + inline_hashes(page, "style") + "; img-src 'self'; connect-src 'self'" +
               (board.empty() ? "" : " " + board) +
               "; manifest-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'self'; "
               "frame-ancestors 'none'";
    if (fd >= 0) {
        cached_base = base;
        cached = st;
        cached_facts = f;
    }
    return f;
}

std::string entity_tag(const struct stat& st, const char* coding) {
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                  coding);
    return tag;
}

}  // namespace

bool serve_site(const std::string& root, const http::request& req, http::response* out) {
    if (root.empty() || (req.method != "GET" && req.method != "HEAD") || !plain_path(req.path)) return false;
    const std::string base = real_path(root);
    if (base.empty()) return false;
    std::string real = real_path(root + req.path);
    std::string name = req.path;
    struct stat st {};
    if (real.empty() || !under(real, base) || ::stat(real.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        const std::string index = real_path(real + "/index.html");
        if (index.empty() || !under(index, base)) return false;
        if (req.path.back() != '/') {
            // The page's relative links are read against its address: they need the folder's '/'.
            out->status = 301;
            out->headers = {{"Location", escape_path(req.path + "/") + (req.query.empty() ? "" : "?" + req.query)},
                            {"Cache-Control", "no-cache"}};
            out->body.clear();
            return true;
        }
        real = index;
        name = "index.html";
    }
    const int fd = open_file(real, &st);
    if (fd < 0) return false;
    const file_type* type = type_of(name);
    const bool compressible = type != nullptr && type->compressible;

    // The smallest the client takes: X.br and X.gz beside X (as the build leaves them), unless older than
    // X (a copy left from before X changed).
    const accepted takes = accepted_codings(req.header("accept-encoding"));
    int chosen = fd;
    struct stat chosen_st = st;
    const char* coding = nullptr;
    if (compressible) {
        const struct {
            const char* suffix;
            const char* name;
            double q;
        } variants[] = {{".br", "br", takes.br}, {".gz", "gzip", takes.gzip}};
        for (const auto& v : variants) {
            if (v.q <= 0) continue;
            struct stat vst {};
            const int vfd = open_file(real + v.suffix, &vst);
            if (vfd < 0) continue;
            const bool better = !newer(st, vst) && (takes.identity <= 0 && coding == nullptr
                                                        ? true
                                                        : vst.st_size < chosen_st.st_size);
            if (!better) {
                ::close(vfd);
                continue;
            }
            if (chosen != fd) ::close(chosen);
            chosen = vfd;
            chosen_st = vst;
            coding = v.name;
        }
    }
    const page_facts facts = facts_of(base);
    std::vector<std::pair<std::string, std::string>> headers;
    if (compressible) headers.emplace_back("Vary", "Accept-Encoding");
    headers.emplace_back("Content-Security-Policy", facts.policy);
    headers.emplace_back("X-Frame-Options", "DENY");
    if (coding == nullptr && takes.identity <= 0) {
        ::close(fd);
        out->status = 406;
        headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
        out->headers = std::move(headers);
        out->body = "This file is not kept in any coding the request accepts.\n";
        return true;
    }
    if (chosen != fd) ::close(fd);

    // A file asked for under the build that made it (file?v=BUILD, as the page and its worker ask) is
    // never another: kept for a year. The page, its worker, and whatever is asked for under no build or
    // another, are asked after every time.
    bool this_build = false;
    for (const auto& [key, value] : req.params()) {
        if (key == "v") this_build = !facts.build.empty() && value == facts.build;
    }
    const bool page = name == "index.html" || name == "/index.html" || name == "/sw.js";
    const std::string tag = entity_tag(chosen_st, coding == nullptr ? "" : coding[0] == 'b' ? "-br" : "-gz");
    headers.emplace_back("Cache-Control", this_build && !page ? "public, max-age=31536000, immutable" : "no-cache");
    headers.emplace_back("ETag", tag);
    headers.emplace_back("Last-Modified", http_date(st.st_mtim.tv_sec));

    bool unchanged = false;
    if (const std::string* match = req.header("if-none-match")) {
        unchanged = tag_listed(*match, tag);
    } else if (const std::string* since = req.header("if-modified-since")) {
        const std::time_t when = parse_http_date(*since);
        unchanged = when >= 0 && st.st_mtim.tv_sec <= when;
    }
    if (unchanged) {
        ::close(chosen);
        out->status = 304;
        out->headers = std::move(headers);
        out->body.clear();
        return true;
    }
    headers.emplace(headers.begin(), "Content-Type", type != nullptr ? type->type : "application/octet-stream");
    if (coding != nullptr) headers.emplace_back("Content-Encoding", coding);
    out->status = 200;
    out->headers = std::move(headers);
    out->body = read_and_close(chosen, chosen_st);
    return true;
}

}  // namespace board
