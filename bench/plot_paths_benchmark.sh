#!/usr/bin/env bash
# The two plot paths on rawfiles with real data, run by hand (never by CTest), warm cache:
#   - export: "plot EXCEL"'s script through spice3 (two vectors ticked) until sp_plot.plt is
#     in place;
#   - plot: "plot SPICE"'s script through spice3 until ngspice in the terminal has loaded
#     its data (a stand-in terminal runs the session without a window; ngspice's plot then
#     fails for want of a display and it ends);
#   - the old routes: ngspice's own load of the rawfile followed by wrdata of the same two
#     vectors, or by the plot;
#   - cat FILE > /dev/null, the floor.
# Files: binary 1 KiB, 100 MiB and 1 GiB and ASCII 100 MiB of data, VARIABLES (87) each, made
# under /tmp by make_rawfiles.py and removed at the end. Prints the best of RUNS (3) wall
# times and the peak RSS (/usr/bin/time) of each, and the ratios the targets name.
#
#   bench/plot_paths_benchmark.sh [BUILD_DIR]          (default: build)
#
# Environment: RUNS (3), VARIABLES (87), SIZES (binary sizes, 1KiB,100MiB,1GiB),
# ASCII_SIZES (100MiB; empty for none).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="$(cd "${1:-$repo/build}" && pwd)"
runs="${RUNS:-3}"
variables="${VARIABLES:-87}"
sizes="${SIZES:-1KiB,100MiB,1GiB}"
ascii_sizes="${ASCII_SIZES-100MiB}"
ticked="v(n1) v(n43)"

if [[ ! -x "$build/bin/spice3" ]]; then
    echo "plot_paths_benchmark: $build/bin/spice3 is missing; build the project first" >&2
    exit 1
fi
ngspice="$(command -v ngspice || true)"
if [[ -z "$ngspice" ]]; then
    echo "plot_paths_benchmark: ngspice is not on PATH" >&2
    exit 1
fi
source "$(dirname "${BASH_SOURCE[0]}")/bench_helpers.sh"
require_gnu_time

work="$(mktemp -d /tmp/korvane-plot-paths-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/program" "$work/bin" "$work/tmp"
export TMPDIR="$work/tmp"

# The stand-in terminal runs the session it is given (spice3 --terminal-session FOLDER
# NGSPICE SCRIPT), measuring it, ngspice inside; with DATA_STEP_ONLY set it runs the session
# with true in place of ngspice, which leaves only spice3's own data step to measure.
cat >"$work/bin/x-terminal-emulator" <<STANDIN
#!/bin/sh
shift
if [ -n "\$DATA_STEP_ONLY" ]; then
    exec "\$1" "\$2" "\$3" /bin/true "\$5" </dev/null >/dev/null 2>&1
fi
exec /usr/bin/time -o "$work/session.time" -f '%e %M' "\$@" </dev/null >/dev/null 2>&1
STANDIN
chmod +x "$work/bin/x-terminal-emulator"

echo "making the rawfiles in $work/files ..." >&2
python3 "$here/make_rawfiles.py" --real-data --variables "$variables" --sizes "$sizes" \
    "$work/files" >/dev/null
if [[ -n "$ascii_sizes" ]]; then
    python3 "$here/make_rawfiles.py" --ascii --variables "$variables" --sizes "$ascii_sizes" \
        "$work/files" >/dev/null
fi

# best_of COMMAND...: runs it RUNS times; prints the best wall time and the largest peak RSS
# (KiB) in "$work/result".
best_of() {
    local best="" peak=0 seconds kib
    for _ in $(seq "$runs"); do
        /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>&1 || true
        read -r seconds kib < <(tail -n 1 "$work/time")
        if [[ -z "$best" ]] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; fi
        ((kib > peak)) && peak=$kib
    done
    echo "$best $peak" >"$work/result"
}

ratio() { awk "BEGIN{ if ($2 > 0) printf \"%.1f\", $1 / $2; else print \"-\" }"; }

crlf() { printf '%s\r\n' "$@"; }

printf '%-28s %10s %10s  %s\n' "file / route" "seconds" "peak MiB" "note"
for raw in "$work"/files/*.raw; do
    name="$(basename "$raw" .raw) ($(($(stat -c %s "$raw") >> 20)) MiB)"
    cat "$raw" >/dev/null  # warm cache

    best_of cat "$raw"
    read -r cat_s cat_k <"$work/result"

    crlf "Save Output for EXCEL" "" ".control" "set dez_sep=komma" "load \"$raw\"" \
        "exwrite sp_plot.plt $ticked " "quit" ".endc" >"$work/program/ExcelPlot.inp"
    best_of bash -c "cd '$work/program' && exec '$build/bin/spice3' ExcelPlot.inp"
    read -r export_s export_k <"$work/result"

    printf '%s\n' "old route" ".control" "load \"$raw\"" "set wr_singlescale" "set wr_vecnames" \
        "wrdata $work/old.dat $ticked" "quit" ".endc" >"$work/old_export.cir"
    best_of "$ngspice" -b "$work/old_export.cir"
    read -r old_export_s old_export_k <"$work/result"

    crlf "Plot Output" "" ".control " "" "load \"$raw\"" "plot $ticked " "" "" ".endc" \
        >"$work/program/Wendrak_In.inp"
    best_of env PATH="$work/bin:$PATH" DISPLAY=:99 DATA_STEP_ONLY=1 bash -c \
        "cd '$work/program' && exec '$build/bin/spice3' Wendrak_In.inp"
    read -r step_s step_k <"$work/result"
    best_of env PATH="$work/bin:$PATH" DISPLAY=:99 bash -c \
        "cd '$work/program' && exec '$build/bin/spice3' Wendrak_In.inp"
    read -r plot_s plot_k <"$work/result"
    read -r _ session_k < <(tail -n 1 "$work/session.time")

    printf '%s\n' "old route" ".control" "load \"$raw\"" "plot $ticked" "quit" ".endc" \
        >"$work/old_plot.cir"
    best_of "$ngspice" -b "$work/old_plot.cir"
    read -r old_plot_s old_plot_k <"$work/result"

    mib() { awk "BEGIN{printf \"%.1f\", $1 / 1024}"; }
    echo "$name"
    printf '  %-26s %10s %10s\n' "cat" "$cat_s" "$(mib "$cat_k")"
    printf '  %-26s %10s %10s  %sx faster than the old route, %sx cat\n' "export (spice3)" \
        "$export_s" "$(mib "$export_k")" "$(ratio "$old_export_s" "$export_s")" \
        "$(ratio "$export_s" "$cat_s")"
    printf '  %-26s %10s %10s\n' "export, old route (ngspice)" "$old_export_s" \
        "$(mib "$old_export_k")"
    printf '  %-26s %10s %10s\n' "plot data step (spice3)" "$step_s" "$(mib "$step_k")"
    percent=$(awk "BEGIN{printf \"%.1f\", 100 * $session_k * 1024 / $(stat -c %s "$raw")}")
    printf '  %-26s %10s %10s  ngspice %s MiB (%s %% of the file); %sx sooner than the old route\n' \
        "plot (spice3 + ngspice)" "$plot_s" "$(mib "$plot_k")" "$(mib "$session_k")" "$percent" \
        "$(ratio "$old_plot_s" "$plot_s")"
    printf '  %-26s %10s %10s\n' "plot, old route (ngspice)" "$old_plot_s" "$(mib "$old_plot_k")"
    rm -f "$work/program/sp_plot.plt" "$work/old.dat"
done
