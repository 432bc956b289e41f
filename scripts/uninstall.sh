#!/usr/bin/env bash
# Removes what the install into PREFIX (default ~/.local) put there, as listed in
# PREFIX/lib/korvane/installed-files.txt. Keeps the settings file korvane.ini, the
# automation servers you added, results next to the example decks, and any folder that
# still holds something.
set -euo pipefail
prefix=${1:-${HOME:?HOME is not set; name a prefix}/.local}
[ -d "$prefix" ] || { echo "No such folder: $prefix" >&2; exit 1; }
prefix=$(cd "$prefix" && pwd)
program_dir=$prefix/lib/korvane
manifest=$program_dir/installed-files.txt
[ -f "$manifest" ] || { echo "Nothing installed in $prefix (no $manifest)" >&2; exit 1; }

files=()
dirs=()
generated=()
while IFS= read -r line || [ -n "$line" ]; do
    [[ $line == *" "* ]] || { [ -z "$line" ] || echo "Skipping odd entry: $line" >&2; continue; }
    kind=${line%% *}
    path=${line#* }
    # Only plain paths inside the prefix: a damaged list must not reach anything else.
    case "/$path/" in
    *"/../"* | *"/./"* | "//"*) echo "Skipping odd entry: $line" >&2; continue ;;
    esac
    case "$kind" in
    file) files+=("$path") ;;
    dir) dirs+=("$path") ;;
    generated) generated+=("$path") ;;
    *) echo "Skipping odd entry: $line" >&2 ;;
    esac
done <"$manifest"

for path in "${files[@]}"; do
    [ "$path" = "lib/korvane/korvane.ini" ] && continue
    rm -f -- "$prefix/$path"
done

was_generated() {
    local wanted=$1 entry
    for entry in "${generated[@]}"; do
        [ "$entry" = "$wanted" ] && return 0
    done
    return 1
}

# The databases: gone when the install made them and nothing is left to describe, else
# made again without this program's entries.
mime=$prefix/share/mime
if [ -e "$mime/mime.cache" ]; then
    if was_generated share/mime && [ -z "$(ls -A "$mime/packages" 2>/dev/null)" ]; then
        find "$mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -rf -- {} +
    elif command -v update-mime-database >/dev/null; then
        update-mime-database "$mime"
    fi
fi
applications=$prefix/share/applications
if [ -e "$applications/mimeinfo.cache" ]; then
    if was_generated share/applications/mimeinfo.cache &&
        ! compgen -G "$applications/*.desktop" >/dev/null; then
        rm -f -- "$applications/mimeinfo.cache"
    elif command -v update-desktop-database >/dev/null; then
        update-desktop-database -q "$applications"
    fi
fi

# Deepest folders first; a folder that still holds something stays.
while IFS= read -r dir; do
    if [ -n "$dir" ] && [ -d "$prefix/$dir" ]; then
        rmdir -- "$prefix/$dir" 2>/dev/null || true
    fi
done < <(printf '%s\n' "${dirs[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)

if [ -e "$program_dir/korvane.ini" ]; then
    echo "Uninstalled from $prefix; kept your settings $program_dir/korvane.ini"
else
    echo "Uninstalled from $prefix"
fi
