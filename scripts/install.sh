#!/usr/bin/env bash
# Builds when needed and installs into PREFIX (default ~/.local): the program folder
# PREFIX/lib/korvane, launchers in PREFIX/bin, menu entries, file types and icons under
# PREFIX/share. Then refreshes the desktop's file-type and menu databases when their tools
# are there. KORVANE_SKIP_BUILD=1 installs the build as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
prefix=${1:-${HOME:?HOME is not set; name a prefix}/.local}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

if [ "${KORVANE_SKIP_BUILD:-}" != "1" ]; then
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh" >/dev/null
fi
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

program_dir=$prefix/lib/korvane
manifest=$program_dir/installed-files.txt
# What the refresh below creates anew goes into the manifest, so that uninstall.sh can take
# it away again once nothing else needs it.
note_generated() {
    grep -qxF "generated $1" "$manifest" || echo "generated $1" >>"$manifest"
}

if command -v update-mime-database >/dev/null; then
    [ -e "$prefix/share/mime/mime.cache" ] || note_generated share/mime
    update-mime-database "$prefix/share/mime"
fi
if command -v update-desktop-database >/dev/null; then
    [ -e "$prefix/share/applications/mimeinfo.cache" ] ||
        note_generated share/applications/mimeinfo.cache
    update-desktop-database -q "$prefix/share/applications"
fi
# Icon caches notice a new icon by the theme folder's time stamp.
touch "$prefix/share/icons/hicolor"

echo "Installed into $program_dir"
echo "Launchers:     $prefix/bin/korvane, $prefix/bin/wendrak"
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*) echo "Note: $prefix/bin is not on PATH" ;;
esac
