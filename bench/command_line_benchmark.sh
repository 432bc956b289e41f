#!/bin/sh
# `wendrak --svg` from the command line on the 1 GiB binary rawfile of 87 vectors, two of them
# chosen, against `cat` of the same file, both with a warm page cache, in one run. Prints each
# run's whole-process seconds and peak RSS, then the medians and their ratio, and the bytes
# the chosen vectors' values take (the scale and the two vectors), for the memory bound.
#   bench/command_line_benchmark.sh [BUILD_DIR]     RUNS=5 SIZE=1GiB
set -eu
build=${1:-build}
runs=${RUNS:-5}
size=${SIZE:-1GiB}
here=$(dirname "$0")
program=$build/bin/wendrak
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (Debian's time)" >&2; exit 1; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file=$("$here/make_rawfiles.py" --real-data --variables 87 --sizes "$size" "$folder" | cut -f1)
cat "$file" >/dev/null
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: >"$folder/cat"
: >"$folder/svg"
: >"$folder/rss"
echo "run  cat_s  svg_s  svg_peak_rss_KiB"
i=0
while [ $i -lt "$runs" ]; do
    /usr/bin/time -f '%e' -o "$folder/t" cat "$file" >/dev/null
    catS=$(cat "$folder/t")
    echo "$catS" >>"$folder/cat"
    /usr/bin/time -f '%e %M' -o "$folder/t" \
        "$program" --svg "$folder/out.svg" --vector 'v(n1)' --vector 'v(n14)' "$file"
    read -r svgS rss <"$folder/t"
    echo "$svgS" >>"$folder/svg"
    echo "$rss" >>"$folder/rss"
    echo "$i  $catS  $svgS  $rss"
    i=$((i + 1))
done
catMedian=$(median <"$folder/cat")
svgMedian=$(median <"$folder/svg")
echo "median cat_s $catMedian, median svg_s $svgMedian, ratio" \
    "$(echo "$svgMedian $catMedian" | awk '{ printf "%.2f", $1 / $2 }')"
points=$(grep -a -m1 '^No. Points:' "$file" | awk '{ print $3 }')
echo "chosen values: $(echo "$points" | awk '{ printf "%.1f MiB", $1 * 3 * 8 / 1048576 }'), median peak RSS $(median <"$folder/rss") KiB"
