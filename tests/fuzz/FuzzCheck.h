#pragma once

// What every fuzz target shares: the entry point that libFuzzer (or the replay driver)
// calls, and a check that stops the run at the first broken promise, with the input kept.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Aborts with the reason and the input, so that both the fuzzer and the replay stop here.
[[noreturn]] inline void fuzzFailure(const char* what, const QString& detail) {
    std::fprintf(stderr, "broken: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_REQUIRE(condition, detail)                                                            \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzFailure(#condition, (detail));                                                     \
    } while (false)
