#!/usr/bin/env bash
# Sets up, builds and runs every test. Widgets run on the offscreen platform.
# Without arguments it does all that CI does: the ordinary build and its tests, the Windows
# cross build and its tests under Wine (build-mingw/, or WINDOWS_BUILD_DIR; see
# scripts/test-windows.sh), the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/, or ASAN_BUILD_DIR), and a bounded run of each fuzz
# target (build-fuzz/, or FUZZ_BUILD_DIR; FUZZ_SECONDS per target, 20 by default).
#   --quick   the ordinary build and its tests only
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=false
for arg in "$@"; do
    case $arg in
    --quick) quick=true ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
    esac
done

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure --no-tests=error \
    --parallel "$(nproc)"
$quick && exit 0

echo "== Windows cross build, tests under Wine"
"$root/scripts/test-windows.sh"

echo "== Sanitizer build"
asan_dir=${ASAN_BUILD_DIR:-$root/build-asan}
BUILD_DIR=$asan_dir BUILD_TYPE=Debug "$root/scripts/build.sh" \
    -DKORVANE_SANITIZE=address,undefined -DKORVANE_BUILD_BENCHMARKS=OFF
# The programs the end-to-end tests start are sanitizer builds too and report the same way.
ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan_dir" --output-on-failure --no-tests=error --parallel "$(nproc)"

echo "== Fuzzing"
fuzz_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ BUILD_DIR=$fuzz_dir "$root/scripts/build.sh" \
    -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=address,undefined
failed=()
for target in fuzz_header_scanner fuzz_ini_file fuzz_number_reader fuzz_path_rules \
    fuzz_rawfile_reader; do
    # A copy, so that what the fuzzer adds never lands in the repository.
    corpus=$fuzz_dir/corpus/$target
    artifacts=$fuzz_dir/artifacts/$target
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    cp "$root/tests/fuzz/corpus/$target/"* "$corpus/"
    if ! "$fuzz_dir/fuzz/$target" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
        >"$fuzz_dir/$target.log" 2>&1; then
        tail -n 60 "$fuzz_dir/$target.log" >&2
        failed+=("$target")
    else
        grep -E '^(Done|stat::number_of_executed_units)' "$fuzz_dir/$target.log" | sed "s/^/$target: /"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found crashes in: ${failed[*]} (inputs in $fuzz_dir/artifacts/)" >&2
    exit 1
fi
