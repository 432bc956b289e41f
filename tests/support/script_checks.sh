# Checks shared by the shell tests; sourced. Counts failures in `failures` and goes on, so
# that one run reports everything it finds.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
check() {
    local what=$1
    shift
    "$@" || fail "$what"
}
# Bounded wait for a condition; a slow machine only makes it wait longer, up to
# WAIT_SECONDS (60 unless set).
wait_for() {
    local _
    for _ in $(seq 1 $((${WAIT_SECONDS:-60} * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}
# The value of KEY in [SECTION] of an INI file; names without regard to letter case.
ini_value() {
    awk -v section="$2" -v key="$3" '
        { sub(/\r$/, "") }
        /^\[/ { current = tolower(substr($0, 2, index($0, "]") - 2)); next }
        current == tolower(section) && index($0, "=") > 0 {
            k = substr($0, 1, index($0, "=") - 1)
            if (tolower(k) == tolower(key)) { print substr($0, index($0, "=") + 1); exit }
        }' "$1" 2>/dev/null
}
not() {
    ! "$@"
}
# A rawfile whose header has been written whole.
rawfile_complete() {
    grep -aq -e '^Binary:' -e '^Values:' "$1" 2>/dev/null
}
