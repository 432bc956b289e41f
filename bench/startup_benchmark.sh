#!/usr/bin/env bash
# Whole-process start-up figures, run by hand (never by CTest):
#   - wendrak from start to its first page shown, on rawfiles of about 1 KiB, 100 MiB and
#     1 GiB of data;
#   - korvane from start with a deck to the simulator's start;
#   - ngspice's own load of the same rawfiles followed by its listing of the vectors, the
#     reference that reads the whole file.
# After one warm-up run each, RUNS runs (default 7); prints medians, ratios and peak RSS.
#
#   bench/startup_benchmark.sh [BUILD_DIR]          (default: build)
#
# Environment: RUNS (7), VARIABLES per rawfile (4), ASCII=1 for ASCII rawfiles instead of
# binary ones, DROP_CACHES=auto|0 (auto: drop the page cache before every run when we may).
# The programs run from copies in a temporary program folder, so build/bin and its
# korvane.ini stay untouched; the rawfiles and copies are removed at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="$(cd "${1:-$repo/build}" && pwd)"
runs="${RUNS:-7}"
variables="${VARIABLES:-4}"
drop="${DROP_CACHES:-auto}"

for program in wendrak korvane spice3; do
    if [[ ! -x "$build/bin/$program" ]]; then
        echo "startup_benchmark: $build/bin/$program is missing; build the project first" >&2
        exit 1
    fi
done
source "$(dirname "${BASH_SOURCE[0]}")/bench_helpers.sh"
require_gnu_time
require_ngspice startup_benchmark

work="$(mktemp -d "${TMPDIR:-/tmp}/korvane-startup-XXXXXX")"
cleanup() {
    # Orphaned simulator runs of the launcher hold files in $work; let them end first.
    for _ in $(seq 50); do
        pgrep -f "$work" >/dev/null || break
        sleep 0.1
    done
    rm -rf "$work"
}
trap cleanup EXIT

can_drop=0
if [[ "$drop" == auto && $(id -u) -eq 0 ]] && sync && (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    can_drop=1
fi
drop_caches() {
    if [[ $can_drop -eq 1 ]]; then
        sync
        echo 3 >/proc/sys/vm/drop_caches
    fi
}

# A program folder of its own: the programs read and write korvane.ini beside them, and
# with [SpicePfad] Pfad set they never ask for the simulator.
program_folder() {
    local folder="$work/$1"
    shift
    mkdir -p "$folder"
    for program in "$@" spice3; do
        cp "$build/bin/$program" "$folder/"
    done
    printf '[SpicePfad]\r\nPfad=%s/spice3\r\n' "$folder" >"$folder/korvane.ini"
}
program_folder wendrak-bin wendrak
program_folder korvane-bin korvane

form=binary
form_flag=()
if [[ "${ASCII:-0}" == 1 ]]; then
    form=ascii
    form_flag=(--ascii)
fi
echo "making the rawfiles ($form, $variables variables) ..." >&2
mkdir -p "$work/raw"
"$here/make_rawfiles.py" "${form_flag[@]}" --variables "$variables" "$work/raw" >"$work/rawfiles.tsv"
sizes=(1KiB 100MiB 1GiB)

mkdir -p "$work/deck"
cp "$repo/examples/rc_lowpass.cir" "$work/deck/"

for size in "${sizes[@]}"; do
    raw="$work/raw/${form}_${variables}vars_${size}.raw"
    printf '* load and list\n.control\nload "%s"\ndisplay\nquit\n.endc\n.end\n' "$raw" \
        >"$work/load_$size.sp"
done

results="$work/results.tsv"
: >"$results"

# measure NAME COMMAND...: one run; appends NAME, wall milliseconds and peak RSS in KiB.
measure() {
    local name="$1"
    shift
    drop_caches
    local start end
    start=$(date +%s%N)
    if ! /usr/bin/time -f %M -o "$work/rss" timeout 600 "$@" >"$work/out" 2>&1; then
        echo "startup_benchmark: $name failed:" >&2
        cat "$work/out" >&2
        exit 1
    fi
    end=$(date +%s%N)
    printf '%s\t%s\t%s\n' "$name" "$(((end - start) / 1000))" "$(tail -n 1 "$work/rss")" >>"$results"
}

# The launcher leaves the simulator running when it ends; wait for it before the next run.
wait_for_simulator() {
    for _ in $(seq 300); do
        pgrep -f "$work" >/dev/null || return 0
        sleep 0.05
    done
}

run_all() {
    for size in "${sizes[@]}"; do
        raw="$work/raw/${form}_${variables}vars_${size}.raw"
        measure "wendrak $size" env QT_QPA_PLATFORM=offscreen KORVANE_QUIT_AFTER_START_UP=1 \
            "$work/wendrak-bin/wendrak" "$raw"
        measure "ngspice $size" ngspice -b "$work/load_$size.sp"
    done
    measure "korvane deck" env QT_QPA_PLATFORM=offscreen KORVANE_QUIT_AFTER_START_UP=1 \
        "$work/korvane-bin/korvane" "$work/deck/rc_lowpass.cir"
    wait_for_simulator
}

echo "warm-up ..." >&2
run_all
: >"$results"
for run in $(seq "$runs"); do
    echo "run $run of $runs ..." >&2
    run_all
done

if [[ $can_drop -eq 1 ]]; then
    cache="cold page cache (dropped before every run)"
else
    cache="warm page cache (not dropped)"
fi
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores, $runs runs after a warm-up, $cache"
echo "rawfiles: $form, $variables variables"
python3 - "$results" <<'EOF'
import statistics
import sys

times, rss = {}, {}
with open(sys.argv[1]) as results:
    for line in results:
        name, micros, kib = line.rstrip("\n").split("\t")
        times.setdefault(name, []).append(int(micros) / 1000)
        rss.setdefault(name, []).append(int(kib))
med = {name: statistics.median(values) for name, values in times.items()}
peak = {name: max(values) for name, values in rss.items()}

print(f"\n{'':16}{'median ms':>12}{'min ms':>10}{'max ms':>10}{'peak RSS KiB':>14}")
for name in times:
    print(f"{name:16}{med[name]:12.1f}{min(times[name]):10.1f}{max(times[name]):10.1f}"
          f"{peak[name]:14d}")

print()
w_small, w_big = med["wendrak 1KiB"], med["wendrak 1GiB"]
print(f"wendrak 1GiB / 1KiB time:      {w_big / w_small:.3f}")
print(f"wendrak RSS 1GiB - 1KiB:       {peak['wendrak 1GiB'] - peak['wendrak 1KiB']} KiB")
for size in ("1KiB", "100MiB", "1GiB"):
    print(f"ngspice / wendrak time, {size + ':':7} {med['ngspice ' + size] / med['wendrak ' + size]:.2f}")
EOF
