/*
 * Vets a record as text before a game is spent on it, and afterwards cuts the game's own record
 * down to the one game that counts. The two jobs read lines differently: precheck splits a sent
 * record into words and allows loose spacing, while game_record_until looks for a tick at the very
 * start of a line, as the game writes it. Nothing is kept between calls. The helpers return views
 * into the caller's text, so that text must outlive them.
 */
#include "record.h"

#include <openssl/evp.h>

#include <cctype>
#include <charconv>
#include <vector>

namespace board {
namespace {

// Counted without the line's end: 200 characters pass, 201 do not.
constexpr std::size_t kLongestLine = 200;

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Lines ended by CR LF read the same as those ended by LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        // A last line without a newline still counts, while a closing newline adds no empty line:
        // "a\nb" and "a\nb\n" both give two.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Runs of blanks count as one gap, so no word is ever empty and a blank line gives an empty list.
// precheck relies on this when it calls front().
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool whole_number(std::string_view word, long* out) {
    // Twelve characters stay well inside a 64-bit long.
    if (word.empty() || word.size() > 12) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    // The whole word must be used up: "70" passes, "70x" stops early and "-5" is negative.
    return ec == std::errc() && end == word.data() + word.size() && *out >= 0;
}

bool leading_tick(std::string_view line, long* tick) {
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    // The space is required: "120 x" gives 120, but "120" alone is no tick line.
    if (digits == 0 || digits > 12 || digits >= line.size() || line[digits] != ' ') return false;
    *tick = std::stol(std::string(line.substr(0, digits)));
    return true;
}

}  // namespace

std::string precheck(std::string_view record, long tick_limit, record_head* head) {
    *head = record_head{};
    if (record.empty()) return "the record is empty";
    // Runs over the whole record first, so the messages below can quote its words as plain
    // printable text.
    for (const char c : record) {
        // char may be signed, and bytes above 127 would then compare as negative.
        const auto u = static_cast<unsigned char>(c);
        if (u != '\n' && u != '\r' && u != '\t' && (u < 32 || u > 126)) {
            return "the record holds a byte that is not text";
        }
    }
    const auto lines = lines_of(record);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        if (lines[i].size() > kLongestLine) {
            return "line " + n + " is longer than " + std::to_string(kLongestLine) + " characters";
        }
        const auto words = words_of(lines[i]);
        if (words.empty()) continue;
        if (words[0] == "#") {
            // The first such line wins and later ones are passed over; it need not be the record's
            // first line.
            if (words.size() == 3 && words[1] == "bramblejack" && head->version.empty()) {
                head->version = std::string(words[2]);
            } else if (words.size() == 4 && words[1] == "data" && words[2] == "crc32" &&
                       head->data_crc32.empty()) {
                head->data_crc32 = std::string(words[3]);
                // Matches the lower case that file_crc32 writes: "00AB12CD" becomes "00ab12cd".
                for (char& c : head->data_crc32) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            continue;
        }
        // Other remarks and the seed carry no tick. What follows a tick on its line is not judged
        // here either.
        if (words[0].front() == '#' || words[0] == "seed") continue;
        long tick = 0;
        if (!whole_number(words[0], &tick)) return "line " + n + " does not start with a tick";
        // The limit itself is allowed: with 504000, tick 504001 is the first refused.
        if (tick > tick_limit) {
            return "line " + n + ": tick " + std::string(words[0]) + " is past the board's limit of " +
                   std::to_string(tick_limit);
        }
    }
    if (head->version.empty() || head->data_crc32.empty()) {
        return "the record does not say what made it (its first lines name the game's version and its data)";
    }
    return "";
}

std::string game_record_until(std::string_view written, long end_tick) {
    std::string out;
    while (!written.empty()) {
        const std::size_t nl = written.find('\n');
        if (nl == std::string_view::npos) break;  // a line the game had not finished
        const std::string_view line = written.substr(0, nl);
        written.remove_prefix(nl + 1);
        long tick = 0;
        if (leading_tick(line, &tick)) {
            // Stops at the first later tick, which relies on ticks that never go back. With
            // end_tick 300, lines of tick 300 stay, and everything from the first 301 on is
            // dropped.
            if (tick > end_tick) break;
        } else if (line.rfind("# end ", 0) == 0) {
            continue;  // where that run stopped, not part of the game
        }
        out.append(line);
        out += '\n';
    }
    return out;
}

std::string sha256_hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte comes first, so 0xa7 is written "a7" and the 32 bytes make 64
        // characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace board
