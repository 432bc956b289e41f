#!/usr/bin/env bash
# Makes the README's pictures from the real programs: the launcher after a batch run of an
# example deck, and the plotter on the rawfile of that run, each in a window on a virtual X
# screen, the plot window after "plot here" (volts and the source's current in two panes), and
# Calc after "plot EXCEL" in the plotter.
# Then the plot window of an AC run with the gain typed as an expression, and the spectrum of
# the clipper example's output.
# Writes docs/screenshots/launcher.png, plotter.png, plot_window.png, calc.png,
# expression.png and spectrum.png.
# Installs the X server and capture tools it needs when they are missing; builds first
# unless KORVANE_SKIP_BUILD=1 (BUILD_DIR as for build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
out_dir=$root/docs/screenshots
deck_name=rc_lowpass

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
command -v import >/dev/null || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "${KORVANE_SKIP_BUILD:-}" != "1" ]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh" >/dev/null
fi

# A program folder of its own, so the settings written are not the build's. The folder has
# a fixed name because its path shows in the pictures.
work=${TMPDIR:-/tmp}/korvane-screenshots
rm -rf -- "$work"
tmp=$work/scratch
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    # LibreOffice, shown, outlives the plotter; it runs on this script's profile only.
    pkill -KILL -f -- "$work/cache" 2>/dev/null || true
    rm -rf -- "$work"
}
trap cleanup EXIT
program_dir=$work/Korvane
mkdir -p "$tmp" "$program_dir/examples" "$program_dir/automation" "$work/circuits"
cp "$build_dir/bin/korvane" "$build_dir/bin/wendrak" "$build_dir/bin/spice3" \
    "$build_dir/bin/KORVANE.html" "$program_dir/"
cp "$build_dir/bin/Quillet.XLS" "$program_dir/"
cp "$build_dir/bin/automation/Excel.Application" "$program_dir/automation/"
cp "$root"/examples/*.cir "$program_dir/examples/"
cp "$root/examples/$deck_name.cir" "$work/circuits/"
deck=$work/circuits/$deck_name.cir
rawfile=$work/circuits/$deck_name.out

# Bounded wait: up to a minute.
wait_for() {
    local _
    for _ in $(seq 1 600); do
        "$@" && return 0
        sleep 0.1
    done
    echo "Gave up waiting for: $*" >&2
    return 1
}
run_finished() {
    grep -aq -e '^Binary:' -e '^Values:' "$rawfile" 2>/dev/null &&
        ! pgrep -f -- "ngspice .*$deck_name.cir" >/dev/null
}

# The X server picks a free display and tells its number.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 30 display <&3 || { cat "$tmp/xvfb.log" >&2; exit 1; }
exec 3<&-
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# Without a window manager the programs map their windows themselves; search only for
# mapped ones.
find_window() {
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -n 1)
    [ -n "$window" ] || { echo "No window named $1" >&2; return 1; }
    echo "$window"
}
# Captures until two pictures in a row agree, so painting has finished.
capture() {
    local window=$1 target=$2 previous=$tmp/previous.png current=$tmp/current.png _
    # No time stamps in the files: pictures alike are then alike byte for byte.
    local options=(-define "png:exclude-chunks=date,time,tIME")
    import -window "$window" "${options[@]}" "$previous"
    for _ in $(seq 1 50); do
        sleep 0.2
        import -window "$window" "${options[@]}" "$current"
        cmp -s "$previous" "$current" && break
        mv "$current" "$previous"
    done
    mkdir -p "$out_dir"
    cp "$current" "$target"
    echo "Wrote $target"
}

"$program_dir/korvane" "$deck" >"$tmp/korvane.log" 2>&1 &
pids+=($!)
wait_for run_finished
# The status line looks at the run twice a second.
sleep 1.5
capture "$(find_window Korvane)" "$out_dir/launcher.png"

# The spreadsheet's profile, which the plotter passes on to it, stays in the scratch folder.
XDG_CACHE_HOME=$work/cache "$program_dir/wendrak" "$rawfile" >"$tmp/wendrak.log" 2>&1 &
pids+=($!)
plotter=$(find_window Wendrak)
# Tick v(in) and v(out), the second and third box of the first column, as a user would
# (the window's margin is 8 pixels).
sleep 0.5
for y in 116 132; do
    xdotool mousemove --window "$plotter" 30 "$y" click 1
done
xdotool mousemove --window "$plotter" 400 10
capture "$plotter" "$out_dir/plotter.png"

# "plot here": the plot window of the same two variables and the source's current i(v1) (the
# fourth box), in a pane of its own, with a cursor set by a click in the chart and then both
# typed; then it is moved out of the way of the next click, and i(v1) unticked again.
xdotool mousemove --window "$plotter" 30 148 click 1
xdotool mousemove --window "$plotter" 137 360 click 1
plot_window=$(find_window 'Wendrak plot')
sleep 1
xdotool mousemove --window "$plot_window" 300 150 click 1
# Cursors typed at 1 ms and 3 ms, through their fields' mnemonics, for the measurements.
xdotool key --window "$plot_window" alt+a
xdotool type --window "$plot_window" 1m
xdotool key --window "$plot_window" Return alt+b
xdotool type --window "$plot_window" 3m
xdotool key --window "$plot_window" Return
xdotool mousemove --window "$plotter" 400 10
capture "$plot_window" "$out_dir/plot_window.png"
xdotool windowmove "$plot_window" 2000 2000
xdotool mousemove --window "$plotter" 30 148 click 1

# "plot EXCEL": the spreadsheet server starts a LibreOffice of its own, whose workbook macro
# plots the two variables; its window shows when the macro has finished.
xdotool mousemove --window "$plotter" 225 360 click 1
capture "$(find_window 'Quillet.XLS')" "$out_dir/calc.png"
pkill -KILL -f -- "$work/cache" 2>/dev/null || true
kill "${pids[-1]}" 2>/dev/null || true

# An example run in batch mode, the plotter on its rawfile with the third box (the second
# vector) ticked, and "plot here": sets plot_window. The plotter is the last of pids.
plot_example() {
    local name=$1
    "$program_dir/spice3" "$program_dir/examples/$name.cir" -b -r "$work/circuits/$name.raw" \
        -o "$work/circuits/$name.log" >/dev/null 2>&1
    "$program_dir/wendrak" "$work/circuits/$name.raw" >"$tmp/wendrak-$name.log" 2>&1 &
    pids+=($!)
    plotter=$(find_window '^Wendrak')
    sleep 0.5
    xdotool mousemove --window "$plotter" 30 132 click 1
    xdotool mousemove --window "$plotter" 137 360 click 1
    plot_window=$(find_window 'Wendrak plot')
    sleep 1
}

# The band-pass example: v(mid) ticked, the gain v(out)/v(in) typed as an expression (v(in)
# is read for it), drawn in the dB pane.
plot_example bandpass_ac
# A click in the chart sets a cursor and gives the window the keys.
xdotool mousemove --window "$plot_window" 400 150 click 1
xdotool key --window "$plot_window" alt+e
xdotool type --window "$plot_window" 'v(out)/v(in)'
xdotool key --window "$plot_window" Return
sleep 1
capture "$plot_window" "$out_dir/expression.png"
kill "${pids[-1]}" 2>/dev/null || true

# The clipper example's output and its spectrum through a Hann window, its odd harmonics.
plot_example clipper_tran
# "Spectrum…" at the right end of the expression's row; its dialog's OK is the default, and
# the dialog has the keys.
xdotool mousemove --window "$plot_window" 808 386 click 1
find_window '^Spectrum$' >/dev/null
sleep 0.5
xdotool key Return
capture "$(find_window 'Spectrum of')" "$out_dir/spectrum.png"
