#!/usr/bin/env bash
# Builds the engine and runs the sample host on markup it makes; it writes the page's markup and
# its pictures (sample.png with GDI, sample-d2d.png with Direct2D) into out/, and the page it
# draws by mouse events into out/mouse.png.
# Given a markup file (binary or XML), it instead draws that file into out/<name>.png:
#   scripts/host.sh [markup file]
set -euo pipefail
cd "$(dirname "$0")/.."
file=()
if [ $# -gt 0 ]; then
    [ -f "$1" ] || { echo "host.sh: no such file: $1" >&2; exit 2; }
    file=("$(realpath "$1")")
fi
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vellmark sample_host
mkdir -p out
if [ ${#file[@]} -eq 0 ]; then
    # each run starts from pages without markup
    rm -f out/sample.XCM out/sample.xml out/sample-r360.xml out/second.XCM out/mouse.XCM
fi
VELLMARK_REGISTRY="$PWD/out/registry.txt" ./build/examples/host/sample_host build/libvellmark.so out "${file[@]}"
