#!/usr/bin/env bash
# Installs the engine into a scratch prefix, then builds the small host in host/ against that
# prefix alone, once through find_package(vellmark) and once through pkg-config, and runs both.
#   InstalledHost.sh <cmake> <engine build dir> <host source dir> <c++ compiler> [host flags]
set -euo pipefail
cmake=$1 build=$2 source=$3 cxx=$4 flags=${5:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
export VELLMARK_REGISTRY=$scratch/registry.txt

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
# The host's sources are copied out so that nothing beside them in the source tree can be found.
cp -r "$source" "$scratch/host"

"$cmake" -S "$scratch/host" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror $flags" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
"$cmake" --build "$scratch/cmake-build" >/dev/null
"$scratch/cmake-build/installed_host"

pc=$(dirname "$(find "$prefix" -name vellmark.pc)")
export PKG_CONFIG_PATH=$pc
# shellcheck disable=SC2046,SC2086 # the flags are lists of words
"$cxx" -std=c++17 -Wall -Wextra -Werror $flags "$scratch/host/main.cpp" \
    $(pkg-config --cflags vellmark) $(pkg-config --libs vellmark) -o "$scratch/pc-host"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir vellmark) "$scratch/pc-host"
