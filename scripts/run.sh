#!/usr/bin/env bash
# Sets up, builds and starts the launcher on a deck (an example deck when none is given):
# a batch run writes DECK.out and DECK.log next to the deck. Without a display the launcher
# runs on the offscreen platform and is ended once the simulator has finished.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null
program_dir=${BUILD_DIR:-$root/build}/bin
deck=${1:-$program_dir/examples/rc_lowpass.cir}
deck=$(realpath "$deck")

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program_dir/korvane" "$deck"
fi

rawfile=${deck%.*}.out
logfile=${deck%.*}.log
rm -f "$rawfile" "$logfile"
QT_QPA_PLATFORM=offscreen "$program_dir/korvane" "$deck" &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true' EXIT
for _ in $(seq 1 600); do
    # The rawfile is complete once no simulator works on the deck any more.
    if [ -s "$rawfile" ] && ! pgrep -f -- "ngspice .*$(basename "$deck")" >/dev/null; then
        echo "Rawfile: $rawfile"
        echo "Log:     $logfile"
        exit 0
    fi
    kill -0 "$launcher" 2>/dev/null || { echo "The launcher ended before the run finished" >&2; exit 1; }
    sleep 0.1
done
echo "The simulator did not finish within a minute" >&2
exit 1
