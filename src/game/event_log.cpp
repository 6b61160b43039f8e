/*
 * Builds one JSON object per call, with tick and event first and the fields in the order given,
 * and hands it to the platform layer.
 */
#include "game/event_log.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace {

void append_json_string(std::string& out, const char* text) {
    out += '"';
    for (const char* c = text; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += *c;
        } else if (u < 0x20 || u >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += *c;
        }
    }
    out += '"';
}

}  // namespace

void log_event(const char* event, std::initializer_list<log_field> fields) {
    // Nothing is built while the log is closed.
    if (!platform::event_log_open()) return;
    std::string line = "{\"tick\":" + std::to_string(platform::tick_count()) + ",\"event\":";
    append_json_string(line, event);
    for (const log_field& f : fields) {
        line += ',';
        append_json_string(line, f.name);
        line += ':';
        // A text that is set wins over the number.
        if (f.text != nullptr) {
            append_json_string(line, f.text);
        } else {
            line += std::to_string(f.value);
        }
    }
    line += '}';
    platform::write_event_log(line.c_str());
}
