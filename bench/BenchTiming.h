// Wall-clock time of one call, for the benchmarks that time two ways of doing the same work in
// one iteration and report their ratio.
#pragma once

#include <chrono>

template <class F> double SecondsOf(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
