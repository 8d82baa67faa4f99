#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when they are missing.
set -euo pipefail
packages=(
    build-essential cmake pkg-config git
    clang-14 libclang-rt-14-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev libpng-dev libcairo2-dev libfreetype-dev libfontconfig-dev
    libcurl4-openssl-dev librsvg2-dev libpugixml-dev libexpat1-dev
    fonts-liberation2 fonts-dejavu-core openssl
)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
