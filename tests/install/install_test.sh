#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR
#
# Installs the build into a temporary prefix (with a blank in its name, as a user's folder may
# have), checks the layout the programs and the desktop expect, runs the installed launcher
# through its launcher link on a deck, then uninstalls and checks that only what the user owns
# is left. A second install goes through scripts/install.sh with the database refresh, into a
# prefix that already holds another program's menu entry, which must survive the uninstall.
# HOME points into the temporary folder: nothing of the user's is touched.
set -uo pipefail
build_dir=$1
source_dir=$2

tmp=$(mktemp -d)
launcher_pid=
cleanup() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    rm -rf -- "$tmp"
}
trap cleanup EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_CACHE_HOME=$tmp/home/.cache
export XDG_DATA_HOME=$tmp/home/.local/share XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"
# Width and height of a PNG, from its IHDR chunk.
png_size() {
    local bytes
    bytes=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
    echo "$((16#${bytes:0:8}))x$((16#${bytes:8:8}))"
}
is_png() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = "89504e470d0a1a0a" ]
}
no_simulator_on() {
    ! pgrep -f -- "ngspice .*$1" >/dev/null
}

# ---- cmake --install -------------------------------------------------------------------------
prefix="$tmp/my prefix"
program_dir=$prefix/lib/korvane
if ! cmake --install "$build_dir" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
    cat "$tmp/install.log" >&2
    fail "cmake --install"
    exit 1
fi

for program in korvane wendrak spice3; do
    check "$program is an executable file in the program folder" \
        test -f "$program_dir/$program" -a -x "$program_dir/$program"
done
for deck in "$source_dir"/examples/*.cir; do
    check "example $(basename "$deck") installed unchanged" \
        cmp -s "$deck" "$program_dir/examples/$(basename "$deck")"
done
check "help file installed unchanged" cmp -s "$source_dir/help/KORVANE.html" "$program_dir/KORVANE.html"
check "automation folder with its README" test -s "$program_dir/automation/README.txt"
check "README names the server file" grep -q 'Excel.Application' "$program_dir/automation/README.txt"
check "protocol beside the automation README" \
    cmp -s "$source_dir/docs/automation-protocol.md" "$program_dir/automation/automation-protocol.md"
check "the spreadsheet server installed unchanged and executable" \
    cmp -s "$source_dir/tools/calc/Excel.Application" "$program_dir/automation/Excel.Application"
check "the spreadsheet server is executable" test -x "$program_dir/automation/Excel.Application"
check "nothing but the server, the README and the protocol in automation/" \
    test "$(cd "$program_dir/automation" && find . -mindepth 1 | sort | tr '\n' ' ')" \
    = "./Excel.Application ./README.txt ./automation-protocol.md "
check "the plotting workbook installed as built" \
    cmp -s "$build_dir/bin/Quillet.XLS" "$program_dir/Quillet.XLS"
check "no settings file installed" test ! -e "$program_dir/korvane.ini"

for program in korvane wendrak; do
    link=$prefix/bin/$program
    check "launcher $program is a symbolic link" test -L "$link"
    check "launcher $program leads to the program folder" \
        test "$(readlink -f "$link")" = "$(readlink -f "$program_dir/$program")"

    entry=$prefix/share/applications/$program.desktop
    check "menu entry for $program" test -f "$entry"
    if command -v desktop-file-validate >/dev/null; then
        check "menu entry for $program is valid: $(desktop-file-validate "$entry" 2>&1)" \
            desktop-file-validate "$entry"
    fi
    check "Exec of $program names the installed program, quoted, with %f" \
        grep -qxF "Exec=\"$program_dir/$program\" %f" "$entry"
    check "TryExec of $program names the installed program" \
        grep -qxF "TryExec=$program_dir/$program" "$entry"
    check "icon of $program" grep -qx 'Icon=korvane' "$entry"
done
check "launcher entry opens decks" grep -qx 'MimeType=text/x-spice-deck;' \
    "$prefix/share/applications/korvane.desktop"
check "plotter entry opens rawfiles" grep -qx 'MimeType=application/x-spice-rawfile;' \
    "$prefix/share/applications/wendrak.desktop"

mime_package=$prefix/share/mime/packages/korvane-spice.xml
check "file types installed" test -f "$mime_package"
for glob in '*.cir' '*.sp' '*.raw' '*.out' '*.bin'; do
    check "file types name $glob" grep -qF "pattern=\"$glob\"" "$mime_package"
done
for size in 32 64; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/korvane.png
    check "${size}px icon is a PNG" is_png "$icon"
    check "${size}px icon is ${size}x${size}" test "$(png_size "$icon")" = "${size}x${size}"
done

# ---- the installed launcher, started through its link ----------------------------------------
decks=$tmp/decks
mkdir -p "$decks"
cp "$program_dir/examples/rc_lowpass.cir" "$decks/"
deck=$decks/rc_lowpass.cir
"$prefix/bin/korvane" "$deck" >"$tmp/korvane.stdout" 2>&1 &
launcher_pid=$!
check "the installed launcher writes the rawfile next to the deck" \
    wait_for rawfile_complete "$decks/rc_lowpass.out"
check "the installed launcher writes the listing next to the deck" \
    wait_for test -s "$decks/rc_lowpass.log"
check "the simulator finishes" wait_for no_simulator_on "$deck"
ini=$program_dir/korvane.ini
check "settings file in the installed program folder" test -f "$ini"
check "no settings file beside the launcher link" test ! -e "$prefix/bin/korvane.ini"
check "Pfad names the installed adapter (got '$(ini_value "$ini" SpicePfad Pfad)')" \
    test "$(ini_value "$ini" SpicePfad Pfad)" = "$program_dir/spice3"
check "LastFile names the deck (got '$(ini_value "$ini" LastFile File)')" \
    test "$(ini_value "$ini" LastFile File)" = "$deck"
check "the launcher is still running after the run" kill -0 "$launcher_pid"
kill "$launcher_pid" 2>/dev/null
wait "$launcher_pid" 2>/dev/null
launcher_pid=

# The installed plotter starts from its link on that rawfile and stores it in the same file.
check "the installed plotter starts and ends" \
    env KORVANE_QUIT_AFTER_START_UP=1 timeout 60 "$prefix/bin/wendrak" "$decks/rc_lowpass.out"
check "the plotter stores its rawfile in the shared settings file" \
    test "$(ini_value "$ini" LastPlotFile File)" = "$decks/rc_lowpass.out"

# ---- uninstall -------------------------------------------------------------------------------
# A server the user added and results of a run of an installed example stay.
printf '#!/bin/sh\nexit 0\n' >"$program_dir/automation/Other.Application"
chmod +x "$program_dir/automation/Other.Application"
if ! bash "$source_dir/scripts/uninstall.sh" "$prefix" >"$tmp/uninstall.log" 2>&1; then
    cat "$tmp/uninstall.log" >&2
    fail "uninstall.sh"
fi
left=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
expected="./lib ./lib/korvane ./lib/korvane/automation ./lib/korvane/automation/Other.Application \
./lib/korvane/korvane.ini "
check "after uninstall only the settings and the user's server are left (left: $left)" \
    test "$left" = "$expected"
check "settings file unchanged by the uninstall" \
    test "$(ini_value "$ini" LastFile File)" = "$deck"

# ---- scripts/install.sh with the database refresh, into a prefix in use -----------------------
prefix2=$tmp/used
mkdir -p "$prefix2/share/applications"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other %%f\nMimeType=text/plain;\n' \
    >"$prefix2/share/applications/other.desktop"
if ! BUILD_DIR=$build_dir KORVANE_SKIP_BUILD=1 bash "$source_dir/scripts/install.sh" "$prefix2" \
    >"$tmp/install2.log" 2>&1; then
    cat "$tmp/install2.log" >&2
    fail "install.sh"
fi
check "install.sh installs the program folder" test -x "$prefix2/lib/korvane/korvane"
if command -v update-mime-database >/dev/null; then
    check "the file-type database maps *.cir to decks" \
        grep -qF 'text/x-spice-deck:*.cir' "$prefix2/share/mime/globs2"
    check "the file-type database knows rawfiles" \
        grep -qF 'application/x-spice-rawfile:*.raw' "$prefix2/share/mime/globs2"
fi
if command -v update-desktop-database >/dev/null; then
    check "the menu database offers the launcher for decks" \
        grep -qF 'text/x-spice-deck=korvane.desktop' "$prefix2/share/applications/mimeinfo.cache"
fi
# Installing again over the first install changes nothing in what uninstall takes away.
if ! BUILD_DIR=$build_dir KORVANE_SKIP_BUILD=1 bash "$source_dir/scripts/install.sh" "$prefix2" \
    >>"$tmp/install2.log" 2>&1; then
    cat "$tmp/install2.log" >&2
    fail "install.sh a second time"
fi
if ! bash "$source_dir/scripts/uninstall.sh" "$prefix2" >"$tmp/uninstall2.log" 2>&1; then
    cat "$tmp/uninstall2.log" >&2
    fail "uninstall.sh after install.sh"
fi
left=$(cd "$prefix2" && find . -mindepth 1 ! -name mimeinfo.cache | sort | tr '\n' ' ')
check "after uninstall only the other program's entry is left (left: $left)" \
    test "$left" = "./share ./share/applications ./share/applications/other.desktop "
if [ -e "$prefix2/share/applications/mimeinfo.cache" ]; then
    check "the menu database no longer offers the launcher" \
        not grep -qF 'korvane.desktop' "$prefix2/share/applications/mimeinfo.cache"
fi

check "no settings file anywhere under HOME" \
    test -z "$(find "$HOME" -name korvane.ini)"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install test: all checks passed"
