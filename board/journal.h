// The board's log: one JSON object a line on stderr, so that a host's
// journal or collector can read it field by field. Every string in it,
// however a client made it, goes through the JSON writer.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace board::journal {

using line = nlohmann::ordered_json;

// The time now, UTC, to the millisecond: "2027-01-05T00:47:10.123Z".
std::string now();

// Writes {"time": now(), "event": event, ...fields} as one line, whole,
// whichever thread writes at the same time.
void write(const std::string& event, line fields = line::object());

// The text of one line: never throws, a byte that is not UTF-8 replaced.
std::string text_of(const line& l);

// A database's name fit for the log: a PostgreSQL URL's password (user:PW@,
// ?password=PW) and a keyword string's password=PW made "***".
std::string redact(const std::string& where);

}  // namespace board::journal
