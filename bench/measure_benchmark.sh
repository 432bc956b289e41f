#!/usr/bin/env bash
# What the deck's measurements cost a batch run, run by hand (never by CTest), side by side:
#   - ngspice itself on a deck without .meas (-b -r RAW -o LOG), the reference;
#   - the adapter spice3 on the same deck, which then only reads the deck and hands over to
#     ngspice;
#   - the adapter on the same deck with five .meas lines, which has a second ngspice measure
#     the rawfile.
# After one warm-up run each, RUNS rounds (default 21) of the three, interleaved; prints the
# median wall time of each and the adapter's difference to ngspice.
#
#   bench/measure_benchmark.sh [BUILD_DIR]          (default: build)
#
# Environment: RUNS (21), POINTS (transient steps of the deck, 10000).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="$(cd "${1:-$repo/build}" && pwd)"
runs="${RUNS:-21}"
points="${POINTS:-10000}"

if [[ ! -x "$build/bin/spice3" ]]; then
    echo "measure_benchmark: $build/bin/spice3 is missing; build the project first" >&2
    exit 1
fi
source "$here/bench_helpers.sh"
require_ngspice measure_benchmark

work="$(mktemp -d "${TMPDIR:-/tmp}/korvane-measure-XXXXXX")"
trap 'rm -rf "$work"' EXIT

circuit="v1 in 0 pulse(0 5 1m 0.1m 0.1m 1m 2.5m)
r1 in out 1k
c1 out 0 100n
.tran $(awk -v p="$points" 'BEGIN { printf "%g", 10e-3 / p }') 10m"
printf 'without measurements\n%s\n.end\n' "$circuit" >"$work/plain.cir"
printf 'with measurements\n%s
.meas tran vavg AVG v(out) FROM=1.5m TO=2m
.meas tran vmax MAX v(out)
.meas tran t2 WHEN v(out)=2.5 RISE=2
.meas tran tr TRIG v(out) VAL=0.5 RISE=1 TARG v(out) VAL=4.5 RISE=1
.meas tran ratio PARAM=%s
.end\n' "$circuit" "'vmax/vavg'" >"$work/measured.cir"

# Wall time of one command in milliseconds.
milliseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

cd "$work"
ngspice -b -r plain.out -o plain.log plain.cir >/dev/null 2>&1
"$build/bin/spice3" plain.cir -b -r plain.out -o plain.log >/dev/null 2>&1
"$build/bin/spice3" measured.cir -b -r measured.out -o measured.log >/dev/null 2>&1
: >reference.ms
: >adapter.ms
: >measured.ms
for _ in $(seq "$runs"); do
    milliseconds ngspice -b -r plain.out -o plain.log plain.cir >>reference.ms
    milliseconds "$build/bin/spice3" plain.cir -b -r plain.out -o plain.log >>adapter.ms
    milliseconds "$build/bin/spice3" measured.cir -b -r measured.out -o measured.log >>measured.ms
done
reference=$(median <reference.ms)
adapter=$(median <adapter.ms)
measured=$(median <measured.ms)
echo "deck of $points steps, median of $runs runs:"
echo "  ngspice, no .meas:            $reference ms"
echo "  spice3,  no .meas:            $adapter ms ($((adapter - reference)) ms more)"
echo "  spice3,  five .meas measured: $measured ms ($((measured - reference)) ms more)"
