#!/usr/bin/env bash
# Fails when a binary loads a library whose name matches a pattern (any of Qt's unless told):
# among its own NEEDED entries, or among what the dynamic loader brings with them. Each one
# found is named, with whether the binary itself asks for it.
#   links_no_qt.sh BINARY [EXTENDED-REGEX]
set -euo pipefail

binary=${1:?usage: links_no_qt.sh BINARY [EXTENDED-REGEX]}
pattern=${2:-^libQt6}
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$binary" ] || fail "$binary does not exist"
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
# Every binary of ours asks for the C library: without it the entries were not read at all.
grep -qx 'libc\.so\.6' <<<"$needed" || fail "no NEEDED entries read from $binary: $needed"
loaded=$(ldd "$binary" | awk '$1 ~ /^lib/ {print $1}')
[ -n "$loaded" ] || fail "ldd lists nothing for $binary"

found=$(sort -u <<<"$needed"$'\n'"$loaded" | grep -E "$pattern" || true)
if [ -n "$found" ]; then
    while read -r library; do
        if grep -qxF "$library" <<<"$needed"; then
            echo "$binary needs $library" >&2
        else
            echo "$binary loads $library through another library" >&2
        fi
    done <<<"$found"
    fail "$binary loads libraries matching $pattern"
fi
echo "$binary loads nothing matching $pattern:"
sort -u <<<"$needed"$'\n'"$loaded" | sed 's/^/  /'
