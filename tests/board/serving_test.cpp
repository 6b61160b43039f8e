// The board's listening socket: its own, and ready for many clients at once; and the page it
// serves, compressed, cached and guarded as a good host serves it.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

using namespace board_test;

TEST(BoardServing, ASecondBoardCannotTakeAPortInUse) {
    scratch_dir dir;
    board_process first, second;
    ASSERT_TRUE(first.start(dir.file("first.db"), dir.path())) << first.error();
    // Had it bound too, the port's clients would be shared between two
    // tables.
    EXPECT_FALSE(second.start(dir.file("second.db"), dir.path(), {"--port", std::to_string(first.port())}));
    EXPECT_NE(second.error().find("cannot listen"), std::string::npos) << second.error();
    EXPECT_EQ(first.stop(), 0) << first.stderr_text();
}

TEST(BoardServing, FortyClientsSendingAtOnceAreEachAnswered) {
    // Far more than httplib's listen backlog of 5: beyond it, a client whose
    // body came after its head was reset before it was read. The name is
    // refused, so that no game need be played to answer.
    scratch_dir dir;
    board_process board;
    ASSERT_TRUE(board.start(dir.file("board.db"), dir.path())) << board.error();
    const std::string record = play_native(short_game_keys(4320000), 4000).record;
    for (int round = 0; round < 5; ++round) {
        std::vector<reply> replies(40);
        std::vector<std::thread> clients;
        for (std::size_t c = 0; c < replies.size(); ++c) {
            clients.emplace_back([&, c] {
                auto http = board.client();
                replies[c] = post_record(http, "?name=", record);
            });
        }
        for (auto& t : clients) t.join();
        for (const reply& r : replies) EXPECT_EQ(r.status, 422) << "round " << round << ": " << r.error << r.body;
    }
    EXPECT_EQ(board.stop(), 0) << board.stderr_text();
}

// --- The page as a good host serves it -----------------------------------------------------------

namespace {

// The first header of that name in an answer's head ("" when none), and whether there is one.
std::string header_of(const std::string& head, const std::string& name, bool* present = nullptr) {
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos && at + 2 < head.size()) {
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == lower(name)) {
            if (present != nullptr) *present = true;
            const std::size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
        at = end;
    }
    if (present != nullptr) *present = false;
    return "";
}

bool has_header(const std::string& head, const std::string& name) {
    bool present = false;
    header_of(head, name, &present);
    return present;
}

std::string gunzip(const std::string& in) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return "(no zlib)";
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "(not gzip)";
}

std::string unbrotli(const std::string& in, std::size_t at_most) {
    std::string out(at_most + 1, '\0');
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                                reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS) {
        return "(not brotli)";
    }
    out.resize(size);
    return out;
}

std::string decoded(const std::string& coding, const std::string& body, std::size_t at_most) {
    if (coding == "br") return unbrotli(body, at_most);
    if (coding == "gzip") return gunzip(body);
    return coding.empty() ? body : "(coded " + coding + ")";
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* build_id = "0123456789abcdef";

// A small site as the web build leaves it: a page with an inline style and its build named, a script, a
// "wasm", an icon, each file that compresses beside the copies tools/web/compress.sh makes of it.
struct page_site {
    scratch_dir dir{"board-page"};
    std::string root = dir.file("site");
    std::string page, script, wasm;
    board_process board;

    explicit page_site(const std::string& board_setting = "") {
        std::filesystem::create_directories(root);
        page = std::string("<!doctype html>\n<html><head><meta name=\"bramblejack-build\" content=\"") + build_id +
               "\">\n<meta name=\"bramblejack-board\" content=\"" + board_setting +
               "\">\n<style>\n  body { margin: 0; }\n</style></head>\n<body>\n";
        for (int i = 0; i < 200; ++i) page += "<p>Row " + std::to_string(i) + " of the page</p>\n";
        page += "<script src=\"app.js?v=" + std::string(build_id) + "\"></script></body></html>\n";
        for (int i = 0; i < 2000; ++i) script += "function f" + std::to_string(i) + "() { return " + std::to_string(i * 7) + "; }\n";
        for (long i = 0; i < 60000; ++i) wasm += static_cast<char>((i * i / 97) % 13);
        write_file(root + "/index.html", page);
        write_file(root + "/app.js", script);
        write_file(root + "/game.wasm", wasm);
        write_file(root + "/icon.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x'));
        EXPECT_EQ(run_program({BRAMBLEJACK_SOURCE_DIR "/tools/web/compress.sh", root}, dir.file("compress.txt")), 0)
            << contents_of(dir.file("compress.txt"));
        EXPECT_TRUE(board.start(dir.file("board.db"), dir.path(), {"--site", root})) << board.error();
    }

    raw_answer ask(const std::string& target, const std::string& headers = "", const char* method = "GET") {
        return raw_exchange(board.port(), std::string(method) + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                              headers + "Connection: close\r\n\r\n");
    }
};

}  // namespace

TEST(BoardPage, EachFileIsSentInTheSmallestCodingTheClientTakesAndDecodesToTheFile) {
    page_site site;
    ASSERT_GT(std::filesystem::file_size(site.root + "/icon.png"), 0U);
    // The icon gains nothing from compressing: no copy is kept of it.
    EXPECT_FALSE(std::filesystem::exists(site.root + "/icon.png.gz"));
    EXPECT_FALSE(std::filesystem::exists(site.root + "/icon.png.br"));
    const std::string icon = contents_of(site.root + "/icon.png");
    struct coding_case {
        const char* target;
        const char* accept;  // nullptr: no Accept-Encoding at all
        const char* coding;  // "" for the file as it is
        const std::string* file;
        const char* type;
    };
    const std::vector<coding_case> cases = {
        {"/", "gzip, deflate, br", "br", &site.page, "text/html; charset=utf-8"},
        {"/index.html", "gzip", "gzip", &site.page, "text/html; charset=utf-8"},
        {"/index.html", nullptr, "", &site.page, "text/html; charset=utf-8"},
        {"/app.js", "br;q=1.0, gzip;q=0.5", "br", &site.script, "text/javascript"},
        {"/app.js", "BR;Q=0, GZip", "gzip", &site.script, "text/javascript"},
        {"/app.js", "br;q=0, gzip;q=0", "", &site.script, "text/javascript"},
        {"/app.js", "deflate, compress", "", &site.script, "text/javascript"},
        {"/app.js", "*", "br", &site.script, "text/javascript"},
        {"/app.js", "br;q=0, *", "gzip", &site.script, "text/javascript"},
        {"/app.js", "br;q=nonsense, gzip", "gzip", &site.script, "text/javascript"},
        {"/app.js", "identity;q=0, gzip", "gzip", &site.script, "text/javascript"},
        {"/game.wasm?v=0123456789abcdef", "gzip, br", "br", &site.wasm, "application/wasm"},
        {"/icon.png", "gzip, br", "", &icon, "image/png"},
    };
    for (const coding_case& c : cases) {
        const std::string why = std::string(c.target) + " with " + (c.accept ? c.accept : "no Accept-Encoding");
        const raw_answer a = site.ask(c.target, c.accept ? std::string("Accept-Encoding: ") + c.accept + "\r\n" : "");
        ASSERT_EQ(a.status, 200) << why << ": " << a.error << a.head;
        EXPECT_EQ(header_of(a.head, "Content-Encoding"), c.coding) << why;
        EXPECT_EQ(header_of(a.head, "Content-Type"), c.type) << why;
        EXPECT_EQ(header_of(a.head, "Content-Length"), std::to_string(a.body.size())) << why;
        // The icon has one form only; every other answer depends on what was asked.
        EXPECT_EQ(header_of(a.head, "Vary"), c.file == &icon ? "" : "Accept-Encoding") << why;
        EXPECT_EQ(decoded(c.coding, a.body, c.file->size()), *c.file) << why;
        if (*c.coding != '\0') {
            EXPECT_LT(a.body.size(), c.file->size()) << why;
        }
    }

    // HEAD: the GET's headers (the brotli copy's length), and no body.
    const raw_answer head = site.ask("/app.js", "Accept-Encoding: br\r\n", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(header_of(head.head, "Content-Encoding"), "br");
    EXPECT_EQ(header_of(head.head, "Content-Length"), std::to_string(contents_of(site.root + "/app.js.br").size()));
    EXPECT_EQ(head.body, "");

    // Nothing the client takes: refused, rather than sent in a coding it said it cannot read.
    for (const char* refusing : {"identity;q=0", "*;q=0", "br;q=0, identity;q=0"}) {
        EXPECT_EQ(site.ask("/icon.png", std::string("Accept-Encoding: ") + refusing + "\r\n").status, 406)
            << refusing;
    }

    // A copy asked for by its own name is the file it is, in no coding.
    const raw_answer copy = site.ask("/app.js.gz", "Accept-Encoding: gzip, br\r\n");
    EXPECT_EQ(copy.status, 200);
    EXPECT_EQ(header_of(copy.head, "Content-Type"), "application/gzip");
    EXPECT_FALSE(has_header(copy.head, "Content-Encoding"));
    EXPECT_EQ(gunzip(copy.body), site.script);

    // The page changed after its copies were made (a host editing the board setting): the copies are an
    // older page, and the page itself is sent.
    const std::string edited = site.page + "<!-- edited -->\n";
    write_file(site.root + "/index.html", edited);
    const auto later = std::filesystem::last_write_time(site.root + "/index.html.br") + std::chrono::seconds(2);
    std::filesystem::last_write_time(site.root + "/index.html", later);
    const raw_answer fresh = site.ask("/", "Accept-Encoding: gzip, br\r\n");
    EXPECT_EQ(header_of(fresh.head, "Content-Encoding"), "");
    EXPECT_EQ(fresh.body, edited);
    EXPECT_EQ(site.board.stop(), 0) << site.board.stderr_text();
}

TEST(BoardPage, FilesOfThisBuildAreKeptAYearAndThePageIsRevalidated) {
    page_site site;
    const std::string build = std::string("?v=") + build_id;
    struct cache_case {
        std::string target;
        const char* cache_control;
    };
    const std::vector<cache_case> cases = {
        {"/app.js" + build, "public, max-age=31536000, immutable"},
        {"/game.wasm" + build, "public, max-age=31536000, immutable"},
        {"/icon.png" + build, "public, max-age=31536000, immutable"},
        // Another build's address, or none, may be this file or the next build's: asked after every time.
        {"/app.js?v=fedcba9876543210", "no-cache"},
        {"/app.js", "no-cache"},
        // The page names the build; it is never kept unasked.
        {"/", "no-cache"},
        {"/index.html" + build, "no-cache"},
    };
    for (const cache_case& c : cases) {
        const raw_answer a = site.ask(c.target, "Accept-Encoding: br\r\n");
        EXPECT_EQ(a.status, 200) << c.target;
        EXPECT_EQ(header_of(a.head, "Cache-Control"), c.cache_control) << c.target;
        EXPECT_NE(header_of(a.head, "ETag"), "") << c.target;
    }

    // Revalidation: the tag or the date of the coding asked for answers 304, with no body and the same
    // caching; a tag of another coding, or an older date, gets the file.
    const raw_answer br = site.ask("/", "Accept-Encoding: br\r\n");
    const raw_answer gz = site.ask("/", "Accept-Encoding: gzip\r\n");
    const std::string br_tag = header_of(br.head, "ETag"), gz_tag = header_of(gz.head, "ETag");
    const std::string modified = header_of(br.head, "Last-Modified");
    ASSERT_NE(br_tag, gz_tag);
    ASSERT_NE(modified, "");
    struct revalidate_case {
        std::string headers;
        int status;
    };
    const std::vector<revalidate_case> revalidations = {
        {"Accept-Encoding: br\r\nIf-None-Match: " + br_tag + "\r\n", 304},
        {"Accept-Encoding: br\r\nIf-None-Match: \"x\", W/" + br_tag + "\r\n", 304},
        {"Accept-Encoding: br\r\nIf-None-Match: *\r\n", 304},
        {"Accept-Encoding: br\r\nIf-None-Match: " + gz_tag + "\r\n", 200},
        {"Accept-Encoding: gzip\r\nIf-None-Match: " + br_tag + "\r\n", 200},
        {"Accept-Encoding: br\r\nIf-Modified-Since: " + modified + "\r\n", 304},
        {"Accept-Encoding: br\r\nIf-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n", 200},
        {"Accept-Encoding: br\r\nIf-Modified-Since: yesterday\r\n", 200},
        // A tag that does not match outweighs a date that would.
        {"Accept-Encoding: br\r\nIf-None-Match: \"x\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
    };
    for (const revalidate_case& r : revalidations) {
        const raw_answer a = site.ask("/", r.headers);
        EXPECT_EQ(a.status, r.status) << r.headers;
        if (r.status == 304) {
            EXPECT_EQ(a.body, "") << r.headers;
            EXPECT_EQ(header_of(a.head, "ETag"), br_tag) << r.headers;
            EXPECT_EQ(header_of(a.head, "Cache-Control"), "no-cache") << r.headers;
            EXPECT_EQ(header_of(a.head, "Vary"), "Accept-Encoding") << r.headers;
        } else {
            EXPECT_FALSE(a.body.empty()) << r.headers;
        }
    }
    // A page changed under the same name is another tag.
    write_file(site.root + "/index.html", site.page + "<!-- next -->\n");
    EXPECT_EQ(site.ask("/", "If-None-Match: " + header_of(site.ask("/").head, "ETag") + "\r\n").status, 304);
    std::filesystem::last_write_time(site.root + "/index.html",
                                     std::filesystem::last_write_time(site.root + "/index.html") +
                                         std::chrono::seconds(3));
    EXPECT_EQ(site.ask("/", "If-None-Match: " + header_of(br.head, "ETag") + "\r\n").status, 200);
    EXPECT_EQ(site.board.stop(), 0) << site.board.stderr_text();
}

TEST(BoardPage, ThePageTheScriptsAndTheApiCarryTheirSecurityHeaders) {
    page_site site("https://board.example.org:8443/top/");
    const std::string record = play_native(short_game_keys(4320000), 4000).record;
    const std::string sent =
        "POST /api/games?name=Moss HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: " +
        std::to_string(record.size()) + "\r\nConnection: close\r\n\r\n" + record;
    struct answer_case {
        const char* what;
        raw_answer a;
        int status;
        bool api;
    };
    const std::vector<answer_case> answers = {
        {"the page", site.ask("/"), 200, false},
        {"a script", site.ask("/app.js?v=0123456789abcdef", "Accept-Encoding: br\r\n"), 200, false},
        {"the wasm", site.ask("/game.wasm"), 200, false},
        {"a file that is not there", site.ask("/nothing.js"), 404, false},
        {"the list", site.ask("/api/top"), 200, true},
        {"the list, HEAD", site.ask("/api/top", "", "HEAD"), 200, true},
        {"a record played and entered", raw_exchange(site.board.port(), sent), 201, true},
        {"an entry's record", site.ask("/api/games/1/record"), 200, true},
        {"an API refusal", site.ask("/api/top?n=0"), 400, true},
        {"an API path that is not there", site.ask("/api/nothing"), 404, true},
        {"the wrong method", site.ask("/api/games"), 405, true},
    };
    for (const answer_case& c : answers) {
        EXPECT_EQ(c.a.status, c.status) << c.what << ": " << c.a.error << c.a.head;
        EXPECT_EQ(header_of(c.a.head, "X-Content-Type-Options"), "nosniff") << c.what;
        EXPECT_EQ(header_of(c.a.head, "Referrer-Policy"), "no-referrer") << c.what;
        if (c.api) {
            EXPECT_EQ(header_of(c.a.head, "Cache-Control"), "no-store") << c.what;
            EXPECT_EQ(header_of(c.a.head, "Content-Security-Policy"), "default-src 'none'; frame-ancestors 'none'")
                << c.what;
        }
    }

    // The page's policy: its own scripts and wasm, its inline style by hash alone, its own origin and its
    // board's to talk to, framed nowhere.
    const std::string policy = header_of(answers[0].a.head, "Content-Security-Policy");
    EXPECT_EQ(header_of(answers[1].a.head, "Content-Security-Policy"), policy);
    for (const char* part : {"default-src 'none'", "script-src 'self' 'wasm-unsafe-eval';",
                             "connect-src 'self' https://board.example.org:8443;", "frame-ancestors 'none'",
                             "base-uri 'none'", "style-src 'self' 'sha256-"}) {
        EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    }
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    EXPECT_EQ(header_of(answers[0].a.head, "X-Frame-Options"), "DENY");
    EXPECT_EQ(site.board.stop(), 0) << site.board.stderr_text();
}

TEST(BoardPage, ABoardSettingCannotWriteThePolicy) {
    // index.html is the host's to edit: whatever its board setting holds, the policy it makes allows one
    // more origin at most, never another directive.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"", "connect-src 'self';"},
        {"/board/", "connect-src 'self';"},
        {"http://127.0.0.1:8470", "connect-src 'self' http://127.0.0.1:8470;"},
        {"https://a.example/; script-src *", "connect-src 'self' https://a.example;"},
        {"https://a.example 'unsafe-eval'/", "connect-src 'self';"},
        {"https://user@a.example/", "connect-src 'self';"},
        {"javascript:alert(1)", "connect-src 'self';"},
    };
    for (const auto& [setting, connect] : settings) {
        page_site site(setting);
        const std::string policy = header_of(site.ask("/").head, "Content-Security-Policy");
        EXPECT_NE(policy.find(connect), std::string::npos) << setting << ": " << policy;
        EXPECT_EQ(policy.find("script-src *"), std::string::npos) << setting << ": " << policy;
        EXPECT_EQ(policy.find("unsafe-eval'/"), std::string::npos) << setting << ": " << policy;
        EXPECT_EQ(site.board.stop(), 0) << site.board.stderr_text();
    }
}
