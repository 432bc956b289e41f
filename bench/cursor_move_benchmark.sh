#!/bin/sh
# A cursor move in the plot window with 39 traces of 100,000 samples each: makes the rawfile
# (40 vectors with real data) in a temporary folder, runs the program on it and prints its
# figures (medians and maxima in milliseconds), then removes the file.
#   bench/cursor_move_benchmark.sh [BUILD_DIR]     PRESSES=15
set -eu
build=${1:-build}
here=$(dirname "$0")
program=$build/bench/cursor_move_benchmark
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file=$("$here/make_rawfiles.py" --real-data --variables 40 --sizes 32000000 "$folder" | cut -f1)
QT_QPA_PLATFORM=offscreen "$program" "$file" "${PRESSES:-15}"
