#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise is a finding: it stops the fuzzer with a crash report
// that names the promise, just as a sanitizer would.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #condition);                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
