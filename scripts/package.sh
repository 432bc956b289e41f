#!/usr/bin/env bash
# Builds the Debian package korvane_VERSION_amd64.deb of this checkout into OUT_DIR (default:
# the build folder) and prints its path. The programs go to /usr/lib/korvane with launchers
# in /usr/bin; every user keeps their settings and plot files in folders of their own.
# The build is a release build of its own in build-package/ (or BUILD_DIR) with Debian's
# hardening flags; KORVANE_SKIP_BUILD=1 packages the build in BUILD_DIR as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-package}
out_dir=${1:-$build_dir}
packaging=$root/packaging/deb

if [ "${KORVANE_SKIP_BUILD:-}" != "1" ]; then
    "$root/scripts/setup.sh"
    BUILD_DIR=$build_dir BUILD_TYPE=Release "$root/scripts/build.sh" \
        -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now" >/dev/null
fi

upstream=$(sed -n 's/^project(Korvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$upstream" ] || { echo "No project version in $root/CMakeLists.txt" >&2; exit 1; }
# The first Debian revision of that version.
version=$upstream-1
maintainer="Korvane developers <korvane@users.noreply.github.com>"
# The changelog's date is the last commit's, so that a package of one checkout is the same
# every time.
if date_source=$(git -C "$root" log -1 --format=%ct 2>/dev/null) && [ -n "$date_source" ]; then
    export SOURCE_DATE_EPOCH=$date_source
else
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)}
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
stage=$work/korvane
DESTDIR=$stage cmake --install "$build_dir" --prefix /usr >/dev/null
program_dir=$stage/usr/lib/korvane
# The package manager keeps its own list of what it installed.
rm -f -- "$program_dir/installed-files.txt"
for program in korvane wendrak spice3; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note \
        "$program_dir/$program"
done

doc=$stage/usr/share/doc/korvane
man=$stage/usr/share/man/man1
install -d "$doc" "$man" "$stage/usr/share/metainfo"
install -m 0644 "$packaging/copyright" "$doc/copyright"
sed -e "s/@VERSION@/$version/" -e "s/@MAINTAINER@/$maintainer/" \
    -e "s/@DATE@/$(date -u -R -d "@$SOURCE_DATE_EPOCH")/" "$packaging/changelog" |
    gzip -9n >"$doc/changelog.Debian.gz"
for page in korvane wendrak; do
    gzip -9n <"$packaging/$page.1" >"$man/$page.1.gz"
done
install -m 0644 "$packaging/korvane.metainfo.xml" "$stage/usr/share/metainfo/korvane.metainfo.xml"
# What the install made is read by everyone, changed by root only.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod go-w {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# The shared libraries the programs link against give the library part of Depends.
mkdir -p "$work/shlibs/debian"
printf 'Source: korvane\n\nPackage: korvane\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
shlibs=$(cd "$work/shlibs" &&
    dpkg-shlibdeps -O -e"$program_dir/korvane" -e"$program_dir/wendrak" \
        -e"$program_dir/spice3" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@MAINTAINER@/$maintainer/" \
    -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@SHLIBS@/$shlibs/" \
    "$packaging/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k2) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$out_dir"
deb=$(cd "$out_dir" && pwd)/korvane_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
