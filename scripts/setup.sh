#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need, and generates the
# comma locale the tests of the decimal separator use; does nothing when all is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    ngspice xterm procps
    libreoffice-calc python3-uno
    fonts-liberation2 fontconfig
    desktop-file-utils shared-mime-info
    clang libclang-rt-14-dev llvm
    g++-mingw-w64-x86-64 wine wine64 googletest
    locales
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

# A locale with a decimal comma, kept in /etc/locale.gen so that a later locale-gen keeps it.
comma_locale=de_DE.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "Generating the locale $comma_locale"
    if ! grep -q "^$comma_locale UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$comma_locale UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo[@]}" locale-gen
fi
