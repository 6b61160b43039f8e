// The browser page: the files of one folder, served read-only and never a
// byte from outside it.
#pragma once

#include <string>

#include "http.h"

namespace board {

// Serves GET and HEAD of the files under root (the browser page): "/" and a folder mean its index.html (a folder
// named without its last '/' is sent there, so that its page's relative links work); a path with a ".." or "."
// segment, an empty one, a backslash, or a segment starting with "." is not served; symlinks leading out of root
// are not followed out (the real path must stay under root's real path). Content-Type by extension,
// Cache-Control: no-cache. Returns false (leaving out untouched) when no file is there, or the method is
// another: the router answers those.
bool serve_site(const std::string& root, const http::request& req, http::response* out);

}  // namespace board
