#!/usr/bin/env bash
# Runs the sample host and compares the pictures it draws of its sample page (sample.png with
# GDI, sample-d2d.png with Direct2D) with the reference pictures in tests/data/pictures/, with a
# small tolerance, so that a change that moves pixels is seen. Without reference pictures the test
# is skipped; VELLMARK_UPDATE_PICTURES=1 writes them anew from this run (only on purpose).
#   SamplePictures.sh <sample_host> <libvellmark.so> <reference folder>
set -euo pipefail
host=$1 library=$2 references=$3
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export VELLMARK_REGISTRY=$scratch/registry.txt

"$host" "$library" "$scratch" >"$scratch/host.log" || { cat "$scratch/host.log"; exit 1; }
pictures=(sample.png sample-d2d.png)
if [ "${VELLMARK_UPDATE_PICTURES:-}" = 1 ]; then
    mkdir -p "$references"
    for p in "${pictures[@]}"; do cp "$scratch/$p" "$references/$p"; done
    echo "reference pictures written to $references"
    exit 0
fi
found=0
status=0
for p in "${pictures[@]}"; do
    [ -f "$references/$p" ] || continue
    found=1
    python3 "$here/ComparePng.py" "$scratch/$p" "$references/$p" || status=1
done
[ "$found" = 1 ] || { echo "no reference pictures in $references"; exit 77; }
exit $status
