// Catching the game's fatal stops in tests: terminate throws fatal_stop
// with its message instead of ending the process.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/utils.h"

struct fatal_stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void throw_fatal_stop(const char* message) { throw fatal_stop(message); }

// Installs the throwing handler for the lifetime of the object.
struct catch_fatal_stops {
    catch_fatal_stops() { set_fatal_handler(throw_fatal_stop); }
    ~catch_fatal_stops() { set_fatal_handler(nullptr); }
    catch_fatal_stops(const catch_fatal_stops&) = delete;
    catch_fatal_stops& operator=(const catch_fatal_stops&) = delete;
};

// EXPECT_FATAL(statement, "message")
#define EXPECT_FATAL(statement, text)                                   \
    do {                                                                \
        try {                                                           \
            statement;                                                  \
            ADD_FAILURE() << "no fatal stop, expected: " << (text);     \
        } catch (const fatal_stop& stop) {                              \
            EXPECT_STREQ(stop.what(), (text));                          \
        }                                                               \
    } while (0)
