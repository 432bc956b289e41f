#!/bin/sh
# Runs a program as an assistive technology meets it: on a virtual X screen, with a session
# bus of its own whose accessibility bus and registry are up before the program starts. Their
# sockets go into a runtime folder of this run's own, so that runs side by side share none.
set -eu
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- sh -c '
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null && exec "$@"' sh "$@" || status=$?
exit "$status"
