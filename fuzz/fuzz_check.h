// What a fuzzer does with an input that breaks one of its rules: says which
// rule, and stops, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "rule broken: %s\n", what);
        std::abort();
    }
}
