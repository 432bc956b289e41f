#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR PLOT_TEST FIRST_START_TEST
#
# Builds the Debian package with scripts/package.sh, checks its fields and content, runs
# lintian on it (an error fails), then installs it as a clean machine would: with apt, into a
# fresh Debian root made by debootstrap (the base system it made and the packages apt
# downloaded are kept in BUILD_DIR/debian-root-cache, so a second run needs the network only
# for the package lists). Where that cannot be done (not root, no debootstrap, no mounts, no mirror) the
# package is unpacked into a temporary root instead, and the reason is said.
#
# In that root an ordinary user (nobody; or the user running the test, who then cannot write
# the unpacked program folder) runs the installed launcher on an example deck and on a deck
# whose control block writes a file, the installed plotter on its rawfile, FIRST_START_TEST,
# which starts the real launcher form with no settings (the deck dialog must offer the user's
# copy of the examples, and a run there must work), and PLOT_TEST, which presses "plot EXCEL"
# in the real plotter form on the installed program folder with the real spreadsheet server.
# Then: results and the control block's file beside the deck, korvane.ini in the user's
# configuration folder, the plot script in the user's private folder, the export and the
# workbook copy in the user's cache folder (PLOT_TEST checks them), nothing written under
# /usr. In a Debian root, root does the same (the package's folder is not root's own
# either), and `dpkg -V korvane` reports nothing afterwards.
#
# KORVANE_PACKAGE_ROOT=unpack skips debootstrap; KORVANE_DEBIAN_MIRROR names another mirror.
set -uo pipefail
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
plot_test=$3
first_start_test=$4
mirror=${KORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm
cache=$build_dir/debian-root-cache

tmp=$(mktemp -d)
chmod 0755 "$tmp"
root=$tmp/root
mounts=()
launcher_pid=

source "$(dirname "${BASH_SOURCE[0]}")/../support/script_checks.sh"
WAIT_SECONDS=120
note() {
    echo "--- $*"
}

# Processes running inside the Debian root: ended by their ids, so that it can be unmounted.
processes_in_root() {
    local proc pid
    for proc in /proc/[0-9]*; do
        pid=${proc#/proc/}
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && echo "$pid"
    done
}
cleanup() {
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    if [ ${#mounts[@]} -gt 0 ]; then
        local pid index
        for pid in $(processes_in_root); do
            kill -9 "$pid" 2>/dev/null
        done
        sleep 0.5
        for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
            umount "${mounts[index]}" 2>/dev/null || umount -l "${mounts[index]}" 2>/dev/null
        done
        for index in "${mounts[@]}"; do
            if mountpoint -q "$index"; then
                echo "Still mounted, left in place: $index (and $tmp)" >&2
                return
            fi
        done
    fi
    chmod -R u+w "$tmp" 2>/dev/null
    rm -rf --one-file-system -- "$tmp"
}
trap cleanup EXIT

# ---- the package ---------------------------------------------------------------------------
deb=$(BUILD_DIR=$build_dir KORVANE_SKIP_BUILD=1 bash "$source_dir/scripts/package.sh" \
    "$tmp/out" 2>"$tmp/package.log")
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    cat "$tmp/package.log" >&2
    echo "FAIL: scripts/package.sh built no package" >&2
    exit 1
fi
upstream=$(sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
check "package named after the project's version (got $(basename "$deb"))" \
    test "$(basename "$deb")" = "korvane_${upstream}-1_amd64.deb"
field() {
    dpkg-deb -f "$deb" "$1"
}
check "package name" test "$(field Package)" = korvane
check "architecture" test "$(field Architecture)" = amd64
depends=$(field Depends)
for needed in ngspice libqt6widgets6 libqt6gui6 libqt6core6 python3 x-terminal-emulator libc6; do
    check "Depends names $needed (Depends: $depends)" grep -q "\b$needed\b" <<<"$depends"
done
recommends=$(field Recommends)
for wanted in libreoffice-calc python3-uno libreoffice-script-provider-python gedit; do
    check "Recommends names $wanted (Recommends: $recommends)" grep -q "\b$wanted\b" <<<"$recommends"
done

dpkg-deb -c "$deb" | awk '{ print $6 ($7 == "->" ? " -> " $8 : "") }' >"$tmp/contents"
for expected in ./usr/lib/korvane/korvane ./usr/lib/korvane/wendrak ./usr/lib/korvane/spice3 \
    ./usr/lib/korvane/KORVANE.html ./usr/lib/korvane/Quillet.XLS \
    ./usr/lib/korvane/examples/rc_lowpass.cir ./usr/lib/korvane/automation/Excel.Application \
    "./usr/bin/korvane -> ../lib/korvane/korvane" "./usr/bin/wendrak -> ../lib/korvane/wendrak" \
    ./usr/share/applications/korvane.desktop ./usr/share/applications/wendrak.desktop \
    ./usr/share/mime/packages/korvane-spice.xml ./usr/share/icons/hicolor/64x64/apps/korvane.png \
    ./usr/share/metainfo/korvane.metainfo.xml ./usr/share/man/man1/korvane.1.gz \
    ./usr/share/man/man1/wendrak.1.gz ./usr/share/doc/korvane/copyright \
    ./usr/share/doc/korvane/changelog.Debian.gz; do
    check "package holds $expected" grep -qxF "$expected" "$tmp/contents"
done
check "no settings file or install list in the package" \
    not grep -q -e 'korvane\.ini' -e 'installed-files' "$tmp/contents"
check "menu entry names the installed launcher" \
    sh -c "dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/share/applications/korvane.desktop |
           grep -qxF 'Exec=\"/usr/lib/korvane/korvane\" %f'"

# ---- lintian -------------------------------------------------------------------------------
if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
    lintian_status=$?
    if [ "$lintian_status" -ne 0 ]; then
        cat "$tmp/lintian.log" >&2
        fail "lintian reports errors (status $lintian_status)"
    elif [ -s "$tmp/lintian.log" ]; then
        note "lintian, no errors:"
        cat "$tmp/lintian.log"
    fi
else
    fail "lintian is not installed (scripts/setup.sh installs it)"
fi

# ---- a Debian root with the package installed ------------------------------------------------
user_uid=$(id -u)
user_gid=$(id -g)
debootstrap_refusal() {
    [ "${KORVANE_PACKAGE_ROOT:-}" = unpack ] && { echo "KORVANE_PACKAGE_ROOT=unpack"; return; }
    [ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root"; return; }
    command -v debootstrap >/dev/null || { echo "debootstrap is not installed"; return; }
    mkdir -p "$tmp/probe"
    if ! mount -t tmpfs probe "$tmp/probe" 2>/dev/null; then
        echo "mounting is not permitted here"
        return
    fi
    umount "$tmp/probe"
    rmdir "$tmp/probe"
}
mount_in_root() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2" || return 1
    mounts+=("$root$2")
}
make_debian_root() {
    mkdir -p "$cache/archives/partial"
    # The base system as debootstrap left it, untouched: each run starts from a copy.
    local base=$cache/$suite-minbase-root.tar.gz
    if [ -s "$base" ]; then
        note "a fresh $suite root from $base"
        mkdir -p "$root"
        tar -C "$root" --numeric-owner -xzf "$base" || return 1
    else
        note "debootstrap: the base system of $suite from $mirror"
        debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1 ||
            return 1
        tar -C "$root" --numeric-owner --one-file-system -czf "$base.part" . &&
            mv "$base.part" "$base"
    fi
    mount_in_root proc /proc -t proc || return 1
    mount_in_root /dev /dev --bind || return 1
    mount_in_root devpts /dev/pts -t devpts || return 1
    mount_in_root tmpfs /dev/shm -t tmpfs || return 1
    mount_in_root "$cache/archives" /var/cache/apt/archives --bind || return 1
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
    cp "$deb" "$root/tmp/"
    note "apt: installing the package with what it depends on, and the spreadsheet"
    chroot "$root" apt-get update >>"$tmp/debootstrap.log" 2>&1 || return 1
    # Without the recommendations of the recommendations (hundreds of packages): the three the
    # spreadsheet needs are named. libqt6test6 is the plotter test program's own need.
    local install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends
        "/tmp/$(basename "$deb")" libreoffice-calc python3-uno
        libreoffice-script-provider-python libqt6test6)
    # A download that fails is the network's fault; an install that fails is the package's.
    chroot "$root" "${install[@]}" --download-only >>"$tmp/debootstrap.log" 2>&1 || return 1
    chroot "$root" "${install[@]}" >>"$tmp/apt.log" 2>&1 || {
        tail -30 "$tmp/apt.log" >&2
        fail "apt install of the package into a fresh Debian root"
        return 0
    }
}
reason=$(debootstrap_refusal)
in_chroot=0
if [ -z "$reason" ]; then
    if make_debian_root; then
        in_chroot=1
    else
        tail -20 "$tmp/debootstrap.log" >&2
        reason="debootstrap or apt could not make the root (log above)"
        cleanup_root=1
    fi
fi
if [ "$in_chroot" -eq 0 ]; then
    if [ -n "${cleanup_root:-}" ]; then
        for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
            umount "${mounts[index]}" 2>/dev/null || umount -l "${mounts[index]}"
        done
        mounts=()
        rm -rf --one-file-system -- "$root"
    fi
    note "no debootstrap root: $reason; unpacking the package into a temporary root instead"
    mkdir -p "$root"
    dpkg-deb -x "$deb" "$root"
fi

# Paths as the user sees them, and the same paths from here.
if [ "$in_chroot" -eq 1 ]; then
    sysroot=$root
    home=/home/korvane-user
    runtime=/run/user/korvane-user
    program_dir=/usr/lib/korvane
    bin_dir=/usr/bin
else
    sysroot=
    home=$tmp/home
    runtime=$tmp/run
    program_dir=$root/usr/lib/korvane
    bin_dir=$root/usr/bin
fi
tools=/opt/korvane-test
mkdir -p "$sysroot$home/decks" "$sysroot$runtime" "$sysroot$tools"
chmod 0700 "$sysroot$runtime"
cp "$plot_test" "$sysroot$tools/installed_plot_excel_test"
cp "$first_start_test" "$sysroot$tools/installed_first_start_test"
cp "$source_dir/tests/package/writes_file.cir" "$sysroot$tools/"
cp "$source_dir/tests/calc/inspect_workbook.py" "$sysroot$tools/"
chmod -R a+rX "$sysroot$tools"
cp "$sysroot$program_dir/examples/rc_lowpass.cir" "$sysroot$tools/writes_file.cir" \
    "$sysroot$home/decks/"

if [ "$(id -u)" -eq 0 ]; then
    user_uid=65534
    user_gid=65534
    chown -R "$user_uid:$user_gid" "$sysroot$home" "$sysroot$runtime"
else
    # The user's own unpacked copy: read-only, as an installed one is to them.
    chmod -R a-w "$root/usr"
fi
# The programs, started as the user with a clean environment.
as_user() {
    local environment=(HOME="$home" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
    if [ "$in_chroot" -eq 1 ]; then
        chroot --userspec="$user_uid:$user_gid" "$root" env -i "${environment[@]}" "$@"
    elif [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$user_uid" --regid="$user_gid" --clear-groups \
            env -i "${environment[@]}" "$@"
    else
        env -i "${environment[@]}" "$@"
    fi
}
usr_listing() {
    find "$sysroot/usr" -printf '%p %s %T@ %m %u\n' 2>/dev/null | sort
}
usr_state() {
    usr_listing | md5sum
}
usr_listing >"$tmp/usr-before"
usr_before=$(usr_state)

# ---- the installed launcher on a deck --------------------------------------------------------
# run_deck WHO DECK_ON_THE_HOST COMMAND...: the launcher started by COMMAND on a deck, ended
# once the rawfile and the log are there.
run_deck() {
    local who=$1 deck=$2
    shift 2
    local results=${deck%.cir}
    "$@" >"$tmp/korvane.log" 2>&1 &
    launcher_pid=$!
    check "$who: the installed launcher writes the rawfile beside $(basename "$deck")" \
        wait_for rawfile_complete "$results.out"
    check "$who: the installed launcher writes the listing beside $(basename "$deck")" \
        wait_for test -s "$results.log"
    check "$who: the launcher is still running after the run" kill -0 "$launcher_pid"
    kill "$launcher_pid" 2>/dev/null
    wait "$launcher_pid" 2>/dev/null
    launcher_pid=
}
deck=$home/decks/rc_lowpass.cir
run_deck user "$sysroot$deck" as_user "$bin_dir/korvane" "$deck"
ini=$sysroot$home/.config/korvane/korvane.ini
check "korvane.ini in the user's configuration folder ($(cat "$tmp/korvane.log"))" test -f "$ini"
check "no korvane.ini in the program folder" test ! -e "$sysroot$program_dir/korvane.ini"
check "Pfad names the installed adapter (got '$(ini_value "$ini" SpicePfad Pfad)')" \
    test "$(ini_value "$ini" SpicePfad Pfad)" = "$program_dir/spice3"
check "LastFile names the deck (got '$(ini_value "$ini" LastFile File)')" \
    test "$(ini_value "$ini" LastFile File)" = "$deck"
# The simulator runs in the deck's folder: what the control block writes lands beside it.
run_deck user "$sysroot$home/decks/writes_file.cir" as_user "$bin_dir/korvane" \
    "$home/decks/writes_file.cir"
check "user: the control block's file lands beside the deck" \
    wait_for test -s "$sysroot$home/decks/result.txt"

# The first start with nothing stored: the examples are offered from the user's own copy.
first_home=$home/first
mkdir -p "$sysroot$first_home"
[ "$(id -u)" -eq 0 ] && chown "$user_uid:$user_gid" "$sysroot$first_home"
as_user env HOME="$first_home" KORVANE_INSTALLED_DIR="$program_dir/" timeout 300 \
    "$tools/installed_first_start_test" >"$tmp/first.log" 2>&1 ||
    { cat "$tmp/first.log" >&2; fail "user: the first start of the installed launcher"; }
check "user: the copy of the examples is the user's" \
    test -s "$sysroot$first_home/.local/share/korvane/examples/rc_lowpass.cir"

# ---- the installed plotter -------------------------------------------------------------------
rawfile=$home/decks/rc_lowpass.out
check "the installed plotter starts and ends" \
    as_user env KORVANE_QUIT_AFTER_START_UP=1 timeout 120 "$bin_dir/wendrak" "$rawfile"
check "the plotter stores its rawfile in the user's settings (got '$(ini_value "$ini" LastPlotFile File)')" \
    test "$(ini_value "$ini" LastPlotFile File)" = "$rawfile"

as_user env KORVANE_INSTALLED_DIR="$program_dir/" KORVANE_RAWFILE="$rawfile" \
    KORVANE_INSPECTOR="$tools/inspect_workbook.py" timeout 600 \
    "$tools/installed_plot_excel_test" >"$tmp/plot.log" 2>&1
plot_status=$?
if [ "$plot_status" -ne 0 ]; then
    cat "$tmp/plot.log" >&2
    fail "plot EXCEL in the installed plotter (status $plot_status)"
elif grep -q '^SKIP' "$tmp/plot.log"; then
    note "plot EXCEL not tried: $(grep -A1 '^SKIP' "$tmp/plot.log" | tr '\n' ' ')"
else
    # The export folder lies in the test's own cache folder (its LibreOffice profile's), where
    # PLOT_TEST checks it; the runtime folder, memory, keeps only the plot script.
    for file in ExcelPlot.inp sp_plot.plt Quillet.XLS; do
        check "no $file in the runtime folder (memory)" test ! -e "$sysroot$runtime/korvane/$file"
    done
fi
check "nothing of the plots in the program folder" \
    test -z "$(find "$sysroot$program_dir" \( -name '*.inp' -o -name 'sp_plot.plt' \))"
check "nothing written under /usr" test "$(usr_state)" = "$usr_before"

# ---- root ------------------------------------------------------------------------------------
# The package's folder is root's no more than anyone's: root's settings, scripts and exports
# go to root's own folders, and the installed files stay as the package left them.
if [ "$in_chroot" -eq 1 ]; then
    as_root() {
        chroot "$root" env -i HOME=/root PATH=/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
            QT_QPA_PLATFORM=offscreen "$@"
    }
    mkdir -p "$root/root/decks"
    cp "$root$program_dir/examples/rc_lowpass.cir" "$root$tools/writes_file.cir" "$root/root/decks/"
    run_deck root "$root/root/decks/rc_lowpass.cir" as_root "$bin_dir/korvane" /root/decks/rc_lowpass.cir
    run_deck root "$root/root/decks/writes_file.cir" as_root "$bin_dir/korvane" \
        /root/decks/writes_file.cir
    check "root: the control block's file lands beside the deck" \
        wait_for test -s "$root/root/decks/result.txt"
    check "root: korvane.ini in root's configuration folder" test -f "$root/root/.config/korvane/korvane.ini"
    check "root: no korvane.ini in the program folder" test ! -e "$root$program_dir/korvane.ini"
    mkdir -p "$root/root/first"
    as_root env HOME=/root/first KORVANE_INSTALLED_DIR="$program_dir/" timeout 300 \
        "$tools/installed_first_start_test" >"$tmp/first-root.log" 2>&1 ||
        { cat "$tmp/first-root.log" >&2; fail "root: the first start of the installed launcher"; }
    as_root env KORVANE_INSTALLED_DIR="$program_dir/" KORVANE_RAWFILE=/root/decks/rc_lowpass.out \
        KORVANE_INSPECTOR="$tools/inspect_workbook.py" timeout 600 \
        "$tools/installed_plot_excel_test" >"$tmp/plot-root.log" 2>&1
    plot_status=$?
    if [ "$plot_status" -ne 0 ]; then
        cat "$tmp/plot-root.log" >&2
        fail "root: plot EXCEL in the installed plotter (status $plot_status)"
    elif grep -q '^SKIP' "$tmp/plot-root.log"; then
        note "root: plot EXCEL not tried: $(grep -A1 '^SKIP' "$tmp/plot-root.log" | tr '\n' ' ')"
    fi
    verify=$(chroot "$root" dpkg -V korvane 2>&1)
    check "dpkg -V korvane reports nothing after root's runs and plot EXCEL (got: $verify)" \
        test -z "$verify"
    # Root's LibreOffice and Python may cache their own files under /usr; none may be ours.
    usr_listing | diff "$tmp/usr-before" - | grep '^[<>]' >"$tmp/usr-changed"
    check "root: nothing of ours changed under /usr ($(grep -e korvane -e wendrak "$tmp/usr-changed" | head -5))" \
        not grep -q -e korvane -e wendrak "$tmp/usr-changed"
    [ -s "$tmp/usr-changed" ] && not grep -q -e korvane -e wendrak "$tmp/usr-changed" &&
        note "root's runs changed under /usr, none of it ours: $(cut -d' ' -f1-2 "$tmp/usr-changed" | head -10 | tr '\n' ' ')"
else
    note "root's runs not tried: they need the Debian root ($reason)"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package test: all checks passed ($([ "$in_chroot" -eq 1 ] && echo "debootstrap root" ||
    echo "unpacked root: $reason"))"
