#!/usr/bin/env bash
# Sets up, builds and runs every test. Widgets run on the offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure --no-tests=error \
    --parallel "$(nproc)"
