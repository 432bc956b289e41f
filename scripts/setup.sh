#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need; does nothing when
# all of them are there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    ngspice xterm procps
    libreoffice-calc python3-uno libreoffice-script-provider-python
    fonts-liberation2 fontconfig
    desktop-file-utils shared-mime-info
    clang libclang-rt-14-dev llvm
    g++-mingw-w64-x86-64 wine wine64 googletest
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
