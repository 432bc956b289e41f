#!/bin/sh
# The plot window on a binary rawfile larger than memory (8 vectors, 32 GiB unless SIZE says
# otherwise), all 8 ticked, against `cat` of the same file in the same cache state: the page
# cache is emptied before each where that is allowed (as root), and the file is larger than
# the cache can hold, so both read the disk. Prints `cat`'s time, then the window's figures:
# the time to the whole picture drawn exactly, a zoom to 10,000 points drawn exactly, the
# readout after a cursor step, the peak resident memory.
#   bench/large_file_benchmark.sh [BUILD_DIR] [RAWFILE]     SIZE=32GiB
set -eu
build=${1:-build}
size=${SIZE:-32GiB}
here=$(dirname "$0")
program=$build/bench/plot_window_benchmark
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian's time)" >&2; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if [ $# -ge 2 ]; then
    file=$2
else
    file=$("$here/make_rawfiles.py" --real-data --variables 9 --sizes "$size" "$folder" | cut -f1)
fi
empty_cache() {
    sync
    if [ -w /proc/sys/vm/drop_caches ]; then echo 3 >/proc/sys/vm/drop_caches; fi
}
now() { date +%s%N | awk '{ printf "%.3f", $1 / 1e6 }'; }
empty_cache
start=$(now)
cat "$file" >/dev/null
end=$(now)
catMs=$(echo "$start $end" | awk '{ printf "%.1f", $2 - $1 }')
echo "file $(stat -c %s "$file") bytes; cat_ms $catMs"
empty_cache
QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$folder/t" "$program" "$file" \
    'v(n1)' 'v(n2)' 'v(n3)' 'v(n4)' 'v(n5)' 'v(n6)' 'v(n7)' 'v(n8)' >"$folder/out"
cat "$folder/out"
echo "whole process: $(cut -d' ' -f1 "$folder/t") s, peak RSS $(cut -d' ' -f2 "$folder/t") KiB"
drawn=$(awk '$1 == "drawn_ms" { print $2 }' "$folder/out")
echo "drawn / cat: $(echo "$drawn $catMs" | awk '{ printf "%.2f", $1 / $2 }')"
