// What happened in a run, as JSON lines with the tick (--log): how tests
// and anyone studying a game see it without reading pixels.
#pragma once

#include <cstdint>
#include <initializer_list>

struct log_field {
    const char* name;
    long value;
    const char* text = nullptr;  // a string field instead of the number
};

void log_event(const char* event, std::initializer_list<log_field> fields);
