#!/usr/bin/env bash
# Builds the core's tests for Windows and runs each .exe under Wine, in a Wine prefix of its
# own made for this run, with its output shown; fails when any fails. Wine sets this machine's
# clock for a program that asks while it holds the right to, so every Wine process runs
# without that right, and the run stops before starting Wine when it cannot drop it. Exits 77
# (skipped) when the cross compiler or Wine is missing, unless QUELLMOOR_WINDOWS_TESTS_REQUIRED
# is 1, as the test command sets it: there a missing tool is a failure.
# usage: run_windows_core_tests.sh SOURCE_DIR WINDOWS_BUILD_DIR SECONDS
set -uo pipefail
source_dir=$1
build=$2
budget=$3
# shellcheck source=wine_runner.sh
. "$(dirname "$0")/wine_runner.sh"
start_deadline "$budget"
require_tools
drop_the_right_to_set_the_clock
build_for_windows "$source_dir" "$build" "the core's tests"
shopt -s nullglob
programs=("$build"/tests/core/*.exe)
if [ ${#programs[@]} -eq 0 ]; then
    echo "the Windows build holds no core test in $build/tests/core"
    exit 1
fi

# A prefix and a home of its own, so that Wine writes nothing outside them; no display, so
# that it opens no window; no Mono, no Gecko, no desktop menu entries for it to set up.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quellmoor-wine.XXXXXX")
wine_env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch" WINEPREFIX="$scratch/prefix"
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d")
end_wine() {
    timeout -k 5 30 "${guard[@]}" "${wine_env[@]}" "$wineserver" -k >/dev/null 2>&1
    rm -rf "$scratch"
}
trap end_wine EXIT
trap 'exit 1' INT TERM

if ! timeout -k 10 "$(seconds_for 300)" "${guard[@]}" "${wine_env[@]}" "$wine" wineboot --init \
    >"$scratch/wineboot.out" 2>&1; then
    echo "the Wine prefix could not be made:"
    cat "$scratch/wineboot.out"
    exit 1
fi

failed=()
for program in "${programs[@]}"; do
    name=$(basename "$program" .exe)
    echo "== $name.exe under Wine"
    timeout -k 10 "$(seconds_for 300)" "${guard[@]}" "${wine_env[@]}" "$wine" "$program" \
        --no-colors=true >"$scratch/$name.out" 2>&1
    status=$?
    cat "$scratch/$name.out"
    # Its exit status alone could hide a program that Wine lost track of: doctest's own
    # verdict must say the same.
    if [ "$status" -ne 0 ] || ! grep -q '^\[doctest\] Status: SUCCESS!' "$scratch/$name.out"; then
        [ "$status" -ne 124 ] || echo "$name.exe did not end in time"
        failed+=("$name")
    fi
done

echo "== ${#programs[@]} core tests under Wine, ${#failed[@]} failed${failed:+: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
