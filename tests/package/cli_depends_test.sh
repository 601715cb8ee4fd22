#!/usr/bin/env bash
# The command line's package depends on no Qt library: a server installs it without any.
#
#   cli_depends_test.sh CPACK BUILD_DIR WORK_DIR
set -euo pipefail
cpack=$1 build=$2 work=$3
cli_package=quellmoor-cli

for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the packages"; }
cli_deb=
for deb in "$work"/out/*.deb; do
    [ "$(dpkg-deb --field "$deb" Package)" = "$cli_package" ] && cli_deb=$deb
done
[ -n "$cli_deb" ] || fail "cpack built no $cli_package package"
depends=$(dpkg-deb --field "$cli_deb" Depends)
echo "$cli_package Depends: $depends"
qt=$(sed 's/([^)]*)//g; s/|/,/g' <<<"$depends" | tr ',' '\n' | tr -d ' ' | grep -i '^libqt' || true)
[ -z "$qt" ] || fail "$cli_package depends on Qt: $(tr '\n' ' ' <<<"$qt")"
echo "$cli_package depends on no Qt library"
