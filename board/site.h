// The browser page: the files of one folder, served read-only and never a
// byte from outside it, compressed and cached as a good static host does.
#pragma once

#include <string>

#include "http.h"

namespace board {

// Serves GET and HEAD of the files under root (the browser page): "/" and a folder mean its index.html (a folder
// named without its last '/' is sent there, so that its page's relative links work); a path with a ".." or "."
// segment, an empty one, a backslash, or a segment starting with "." is not served; symlinks leading out of root
// are not followed out (the real path must stay under root's real path). Content-Type by extension.
//
// A compressible file (html, js, wasm, data, ...) is sent as the smallest of X, X.br and X.gz that the request's
// Accept-Encoding takes (q=0 refuses; no header takes X alone), with Content-Encoding and Vary: Accept-Encoding;
// a copy older than X is left alone; nothing the request takes: 406. A file asked for with ?v=BUILD, BUILD being
// the build index.html names, is cached for a year (immutable); anything else is no-cache, with an ETag and a
// Last-Modified that If-None-Match and If-Modified-Since answer with 304. Every answer carries a
// Content-Security-Policy fitted to index.html (its inline blocks' hashes, its board setting's origin) and
// frames nowhere. Returns false (leaving out untouched) when no file is there, or the method is another: the
// router answers those.
bool serve_site(const std::string& root, const http::request& req, http::response* out);

}  // namespace board
