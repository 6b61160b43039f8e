// Feeds arbitrary bytes to the board's reader of a request's head: it takes
// a head with a sane path, method and headers, or refuses it with a 4xx
// and a reason; and the query of what it takes reads without fault.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    board::http::request r;
    std::string why;
    const int status = board::http::parse_request_head(head, &r, &why);
    if (status != 0) {
        check(status >= 400 && status < 500 && !why.empty(), "a refusal without its 4xx and reason");
        return 0;
    }
    check(!r.method.empty() && !r.path.empty() && r.path.front() == '/', "a request taken without its line");
    for (const char c : r.path) {
        const auto u = static_cast<unsigned char>(c);
        check(u >= 0x20 && u != 0x7F, "a control byte taken in the path");
    }
    for (const auto& [name, value] : r.headers) {
        check(!name.empty(), "a header without its name");
        for (const char c : name) check(c < 'A' || c > 'Z', "a header name not in lower case");
        for (const char c : value) check(c != '\r' && c != '\n' && c != '\0', "a line break taken in a header");
    }
    for (const auto& [key, value] : r.params()) check(key.size() + value.size() <= r.query.size(), "a parameter longer than its query");
    return 0;
}
