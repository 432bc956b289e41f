#!/usr/bin/env bash
# Configures and builds into build/ (or the folder in BUILD_DIR). The programs, the
# simulator adapter and the examples end up together in build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build_type=${BUILD_TYPE:-RelWithDebInfo}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE="$build_type" -DKORVANE_WERROR="$werror" "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
