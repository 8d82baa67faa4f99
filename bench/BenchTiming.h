// Timing helpers of the benchmarks that time two ways of doing the same work and report their
// ratio. Every figure printed is a median: one slow run on a busy machine moves it little, and it
// is not the best case either.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

template <class F> double SecondsOf(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double MedianOf(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const size_t half = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(half), values.end());
    const double upper = values[half];
    if (values.size() % 2 != 0) {
        return upper;
    }
    return (*std::max_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(half)) +
            upper) /
           2.0;
}

// The times of both sides, one pair per iteration; the counters give their medians, the ratio of
// the medians and the goal that ratio is held to.
class PairTimes {
public:
    void Add(double ours, double theirs) {
        m_Ours.push_back(ours);
        m_Theirs.push_back(theirs);
    }
    void Report(benchmark::State& state, double goal, double scale = 1000.0) const {
        const double ours = MedianOf(m_Ours);
        const double theirs = MedianOf(m_Theirs);
        state.counters["ours_ms"] = ours * scale;
        state.counters["theirs_ms"] = theirs * scale;
        state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
        state.counters["goal"] = goal;
    }

private:
    std::vector<double> m_Ours;
    std::vector<double> m_Theirs;
};

// Runs a benchmark several times and prints the median of the runs (with mean and spread), not
// one run alone.
inline void MedianOfRuns(benchmark::internal::Benchmark* b) {
    b->Repetitions(7)->ReportAggregatesOnly(true);
}
