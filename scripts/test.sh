#!/usr/bin/env bash
# Builds and runs every test twice (plain, then AddressSanitizer + UBSan), builds the benchmarks
# and runs them once at a tiny size, then runs each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
fuzz_seconds=${VELLMARK_FUZZ_SECONDS:-30}

# Warnings are errors here whatever the build type.
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -DVELLMARK_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300)
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMARK_BENCH=ON
for b in build/bench/bench_*; do
    [ -x "$b" ] || continue
    VELLMARK_BENCH_TINY=1 "$b" --benchmark_min_time=0.001 >/dev/null
done

LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELLMARK_SANITIZE=ON

if [ "$fuzz_seconds" -gt 0 ]; then
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLMARK_FUZZ=ON -DVELLMARK_WERROR=ON \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
    cmake --build build-fuzz -j"$jobs"
    for f in build-fuzz/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        name=$(basename "$f")
        corpus=$(mktemp -d)
        seeds="fuzz/corpus/${name#fuzz_}"
        [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
        echo "fuzzing $name for ${fuzz_seconds}s"
        LSAN_OPTIONS=suppressions="$PWD/scripts/lsan-suppressions.txt" \
            "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
            >"$corpus.log" 2>&1 || { tail -n 60 "$corpus.log"; exit 1; }
        rm -rf "$corpus" "$corpus.log"
    done
fi
echo "all tests passed"
