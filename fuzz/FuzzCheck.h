#pragma once

#include <cstdio>
#include <cstdlib>

/** Stops the fuzzer with a message when a property of the code under test does not hold: a
    wrong result counts as a finding just like a crash. */
#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            std::fprintf (stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
