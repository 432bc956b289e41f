#!/usr/bin/env bash
# Cross-builds for Windows with mingw-w64 into build-mingw/ (or WINDOWS_BUILD_DIR): the
# libraries without Qt, the win32 platform layer and their tests, as Windows executables.
# CTest then runs each test executable under Wine, in a Wine prefix inside the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WINDOWS_BUILD_DIR:-$root/build-mingw}

"$root/scripts/setup.sh"
BUILD_DIR=$build_dir "$root/scripts/build.sh" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --parallel "$(nproc)"
