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
# Every wait below ends before the budget does, with time to spare to end Wine's server:
# a test that ctest kills for its time leaves that server running.
deadline=$((SECONDS + budget - 60))
seconds_for() { # most
    local left=$((deadline - SECONDS))
    [ "$left" -gt 1 ] || left=1
    echo $(($1 < left ? $1 : left))
}

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(x86_64-w64-mingw32-g++-posix)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || missing+=(wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
[ -x "$wineserver" ] || missing+=(wineserver)
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]} (scripts/build-windows.sh installs them)"
    [ "${QUELLMOOR_WINDOWS_TESTS_REQUIRED:-0}" = 1 ] && exit 1
    exit 77
fi

# Without the right to set the clock, in this process's children and theirs: Wine's server
# included, which outlives the programs it serves. Root drops it from the bounding set; anyone
# else holds it only by a file's capabilities or an ambient one, and no_new_privs stops the
# first, while the check below sees the second.
guard=(setpriv --no-new-privs)
[ "$(id -u)" -ne 0 ] || guard=(setpriv --bounding-set=-sys_time)
cap_sys_time=25
status=$("${guard[@]}" grep -E '^(Cap(Eff|Prm|Amb|Bnd)|NoNewPrivs):' /proc/self/status) || {
    echo "cannot drop the right to set the clock"
    exit 1
}
holds() { # field: whether the guarded process's set of that name has the right
    local mask
    mask=$(sed -n "s/^$1:[[:space:]]*//p" <<<"$status")
    [ -z "$mask" ] || ((0x$mask >> cap_sys_time & 1))
}
if holds CapEff || holds CapPrm || holds CapAmb ||
    { holds CapBnd && ! grep -q '^NoNewPrivs:[[:space:]]*1' <<<"$status"; }; then
    echo "Wine would run with the right to set the clock; refusing"
    exit 1
fi

echo "== building the core's tests for Windows"
if ! QUELLMOOR_WINDOWS_BUILD_DIR=$build QUELLMOOR_BUILD_JOBS=${QUELLMOOR_BUILD_JOBS:-2} \
    timeout -k 10 "$(seconds_for 900)" "$source_dir/scripts/build-windows.sh"; then
    echo "the Windows build failed"
    exit 1
fi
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
