#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need, and generates the
# locales the tests of the decimal separator use; does nothing when all is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libkissfft-dev
    ngspice xterm procps
    libreoffice-calc python3-uno libreoffice-script-provider-python
    fonts-liberation2 fontconfig librsvg2-bin
    desktop-file-utils shared-mime-info appstream man-db
    dpkg-dev lintian debootstrap
    clang libclang-rt-14-dev llvm
    g++-mingw-w64-x86-64 wine wine64 googletest
    locales
    xvfb xauth dbus dbus-bin at-spi2-core python3-dbus
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the tests of the decimal separator use: one with a decimal comma, and one
# whose separator takes two bytes in UTF-8 (U+066B). Kept in /etc/locale.gen so that a later
# locale-gen keeps them.
generate=false
for test_locale in de_DE ps_AF; do
    if ! locale -a 2>/dev/null | grep -qix "$test_locale\.utf-\?8"; then
        echo "Generating the locale $test_locale.UTF-8"
        if ! grep -q "^$test_locale.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
            echo "$test_locale.UTF-8 UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
        fi
        generate=true
    fi
done
if $generate; then
    "${sudo[@]}" locale-gen
fi
