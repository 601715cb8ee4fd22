# What every runner of Windows programs under Wine does first, sourced by each: a deadline
# inside ctest's time limit, the tools it needs (a missing one skips the run, unless the test
# command asks for the Windows tests), the right to set the clock dropped for every process it
# starts, and the Windows build. Wine sets this machine's clock for a program that asks while
# it holds that right, so a runner stops before it starts Wine when it cannot drop it.

# The budget's end, with time to spare to end Wine's server: a test that ctest kills for its
# time leaves that server running.
start_deadline() { # seconds
    deadline=$((SECONDS + $1 - 60))
}
seconds_for() { # most
    local left=$((deadline - SECONDS))
    [ "$left" -gt 1 ] || left=1
    echo $(($1 < left ? $1 : left))
}

# Sets wine and wineserver; exits 77 (or 1 where the test command requires the tests) when the
# cross compiler, Wine or any tool named is missing.
require_tools() { # tool...
    local missing=() tool
    for tool in x86_64-w64-mingw32-g++-posix "$@"; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
    [ -x "$wine" ] || missing+=(wine64)
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
    [ -x "$wineserver" ] || missing+=(wineserver)
    if [ ${#missing[@]} -gt 0 ]; then
        echo "missing: ${missing[*]} (scripts/build-windows.sh installs the cross compiler and Wine)"
        [ "${QUELLMOOR_WINDOWS_TESTS_REQUIRED:-0}" = 1 ] && exit 1
        exit 77
    fi
}

# Sets guard, the command every process of the run starts under: without the right to set the
# clock, in its children and theirs, Wine's server included, which outlives the programs it
# serves. Root drops it from the bounding set; anyone else holds it only by a file's
# capabilities or an ambient one, and no_new_privs stops the first, while the check below sees
# the second.
drop_the_right_to_set_the_clock() {
    guard=(setpriv --no-new-privs)
    [ "$(id -u)" -ne 0 ] || guard=(setpriv --bounding-set=-sys_time)
    local cap_sys_time=25 status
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
}

# The Windows build, made from the sources at hand into the runner's build folder.
build_for_windows() { # source-dir build-dir what
    echo "== building $3 for Windows"
    if ! QUELLMOOR_WINDOWS_BUILD_DIR=$2 QUELLMOOR_BUILD_JOBS=${QUELLMOOR_BUILD_JOBS:-2} \
        timeout -k 10 "$(seconds_for 900)" "$1/scripts/build-windows.sh"; then
        echo "the Windows build failed"
        exit 1
    fi
}
