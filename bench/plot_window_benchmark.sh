#!/bin/sh
# The plot window on the 1 GiB binary rawfile of 87 vectors, two of them ticked and in a pane
# each, against `cat` of the same file, both with a warm page cache, in one run. Prints each
# run, then the medians of the time to the whole picture drawn and of `cat`, and their ratio;
# last, one run with four vectors in four panes for the repaint times.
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
# Milliseconds since the epoch, to the microsecond.
now() { date +%s%N | awk '{ printf "%.3f", $1 / 1e6 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
i=0
: >"$folder/cat"
: >"$folder/drawn"
echo "run  cat_ms  window: whole-process seconds, peak RSS KiB, then its own figures"
while [ $i -lt "$runs" ]; do
    start=$(now)
    cat "$file" >/dev/null
    end=$(now)
    catMs=$(echo "$start $end" | awk '{ printf "%.1f", $2 - $1 }')
    echo "$catMs" >>"$folder/cat"
    QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %M' -o "$folder/t" \
        "$program" "$file" 'v(n1)' 'v(n43)' >"$folder/out" 2>"$folder/err"
    awk '$1 == "drawn_ms" { print $2 }' "$folder/out" >>"$folder/drawn"
    printf '%s  %s  %s %s\n' "$i" "$catMs" "$(cat "$folder/t")" "$(tr '\n' ' ' <"$folder/out")"
    i=$((i + 1))
done
catMedian=$(median <"$folder/cat")
drawnMedian=$(median <"$folder/drawn")
echo "median cat_ms $catMedian, median drawn_ms $drawnMedian, ratio" \
    "$(echo "$drawnMedian $catMedian" | awk '{ printf "%.2f", $1 / $2 }')"
QT_QPA_PLATFORM=offscreen PANES=4 "$program" "$file" 'v(n1)' 'v(n20)' 'v(n43)' 'v(n80)' |
    awk '$1 ~ /^(panes|repaint_)/ { printf "%s %s  ", $1, $2 } END { print "" }'
