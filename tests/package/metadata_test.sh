#!/usr/bin/env bash
# The package's descriptions as the desktop's tools read them: the AppStream metadata
# validates, and the manual pages never break a word (a path, a program's name) at a
# hyphenation point, whatever the width of the terminal.
set -euo pipefail
source_dir=$1
failures=0

if ! appstreamcli validate --no-net --pedantic "$source_dir/packaging/deb/korvane.metainfo.xml"; then
    echo "FAIL: appstreamcli validate" >&2
    failures=$((failures + 1))
fi

for page in korvane wendrak; do
    for width in 40 52 64 80 100; do
        shown=$(MANWIDTH=$width man -l "$source_dir/packaging/deb/$page.1" 2>/dev/null | col -b)
        # A page that does not format at all would break no word either.
        if ! grep -q "$page" <<<"$shown"; then
            echo "FAIL: $page.1 does not format at width $width" >&2
            failures=$((failures + 1))
        fi
        # A hyphenated break ends a line with U+2010 (or an ASCII hyphen in a word).
        if grep -q $'[[:alpha:]]\u2010$\|[[:alpha:]]-$' <<<"$shown"; then
            echo "FAIL: $page.1 breaks a word at a hyphen at width $width" >&2
            failures=$((failures + 1))
        fi
    done
done
[ "$failures" -eq 0 ]
