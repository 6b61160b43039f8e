/*
 * Turns a request path into a file under the served folder and fills the response with it. The
 * path is checked twice: plain_path() judges its spelling, then realpath() resolves the symlinks
 * and under() tests where the result really lies. A folder is answered with its index.html or,
 * when the last slash is missing, with a redirect. The response is written only once the answer is
 * settled.
 */
#include "site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace board {
namespace {

struct file_type {
    const char* extension;
    const char* type;
};

// What the page is made of; browsers refuse a module or wasm sent as anything else.
constexpr file_type types[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"wasm", "application/wasm"},
    {"webmanifest", "application/manifest+json"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"txt", "text/plain; charset=utf-8"},
    {"data", "application/octet-stream"},
};

std::string content_type(const std::string& name) {
    // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    for (const auto& t : types) {
        if (extension == t.extension) return t.type;
    }
    return "application/octet-stream";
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

bool read_file(const std::string& path, std::string* body) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    // Type and size are asked of the open descriptor, so they belong to the file being read even
    // if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string data;
    if (ok) data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (ok && got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // shorter than it was a moment ago: what there is, is sent
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) return false;
    data.resize(got);
    *body = std::move(data);
    return true;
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
        // Looked up before the redirect, so that a folder without a page is not redirected for
        // nothing. It goes through under() again, as index.html may itself be a link.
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
    std::string body;
    if (!read_file(real, &body)) return false;
    out->status = 200;
    // The type goes by the name asked for, not by a link's target; for a folder that name is
    // index.html.
    out->headers = {{"Content-Type", content_type(name)}, {"Cache-Control", "no-cache"}};
    out->body = std::move(body);
    return true;
}

}  // namespace board
