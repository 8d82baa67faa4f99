#!/usr/bin/env bash
# Builds the engine and runs the sample host on markup it makes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vellmark sample_host
mkdir -p out
rm -f out/sample.XCM out/sample.xml # each run starts from a page without markup
VELLMARK_REGISTRY="$PWD/out/registry.txt" ./build/examples/host/sample_host build/libvellmark.so out
