#!/bin/sh
# The plot window on the 1 GiB binary rawfile of 87 vectors, two of them ticked, against `cat`
# of the same file, both with a warm page cache, in one run. Prints the best of RUNS of each.
#   bench/plot_window_benchmark.sh [BUILD_DIR]     RUNS=5 SIZE=1GiB
set -eu
build=${1:-build}
runs=${RUNS:-5}
size=${SIZE:-1GiB}
here=$(dirname "$0")
program=$build/bench/plot_window_benchmark
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian's time)" >&2; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file=$("$here/make_rawfiles.py" --real-data --variables 87 --sizes "$size" "$folder" | cut -f1)
cat "$file" >/dev/null
best() { sort -n | head -1; }
i=0
: >"$folder/cat" ; : >"$folder/window"
while [ $i -lt "$runs" ]; do
    /usr/bin/time -f '%e %M' -o "$folder/t" cat "$file" >/dev/null
    cat "$folder/t" >>"$folder/cat"
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$folder/t" \
        "$program" "$file" 'v(n1)' 'v(n43)' >"$folder/out"
    printf '%s %s\n' "$(cat "$folder/t")" "$(tr '\n' ' ' <"$folder/out")" >>"$folder/window"
    i=$((i + 1))
done
echo "cat, seconds and peak RSS KiB (best):"
best <"$folder/cat"
echo "plot window, whole process seconds, peak RSS KiB, then its own figures (every run):"
cat "$folder/window"
