# Shared by the benchmark scripts; sourced.

# Debian's package "time" reports the peak RSS; installs it when it is missing.
require_gnu_time() {
    if [[ ! -x /usr/bin/time ]]; then
        if [[ $(id -u) -eq 0 ]]; then
            apt-get install -y time >/dev/null
        else
            sudo apt-get install -y time >/dev/null
        fi
    fi
}

# Ends the script with a message when ngspice is not on PATH. $1 names the script.
require_ngspice() {
    if ! command -v ngspice >/dev/null; then
        echo "$1: ngspice is not on PATH" >&2
        exit 1
    fi
}
