#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite; then builds it once more with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan) and runs it again. As root
# the suite runs without the right to set the clock, so no test can ever move this machine's
# time. Both halves run whatever the first one found; the summary at the end names each
# half's result, and the script fails when either half did.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" || exit
build=${QUELLMOOR_BUILD_DIR:-$top/build}
asan_build=${QUELLMOOR_ASAN_BUILD_DIR:-$top/build-asan}
guard=()
[ "$(id -u)" -ne 0 ] || guard=(setpriv --bounding-set=-sys_time)
outputs=$(mktemp -d)
# The core's tests built for Windows run under Wine in the suite; here a missing cross compiler
# or Wine fails them rather than skipping them (install-deps.sh installs both).
export QUELLMOOR_WINDOWS_TESTS_REQUIRED=1
trap 'rm -rf "$outputs"' EXIT

# Runs ctest with the given arguments, its output shown and kept in $outputs/$1.
run_ctest() { # name ctest-arguments...
    local name=$1
    shift
    "${guard[@]}" ctest "$@" 2>&1 | tee "$outputs/$name"
    return "${PIPESTATUS[0]}"
}

# The normal half.
normal_status=0
if "$top/scripts/build.sh"; then
    run_ctest normal --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" || normal_status=$?
else
    normal_status=$?
    echo "the build failed" >"$outputs/normal"
fi

# The sanitizer half. Unoptimised: it builds in about two thirds of the time, and the suite
# waits on the network and the clock far more than it computes.
asan_status=0
if cmake -S "$top" -B "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DQUELLMOOR_SANITIZE=ON >/dev/null &&
    cmake --build "$asan_build" -j"$(nproc)"; then
    # Every process the tests start (the program itself, the window tests) inherits these: the
    # first error ends the process with a failure, leaks included. The schedule test runs the
    # program under faketime, which preloads itself ahead of the sanitizer's runtime.
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0"
    export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    # Tests labelled "timing" measure real-time spacing to a few milliseconds of real time, which
    # an unoptimised build with sanitizers cannot keep; the logic they drive runs here in its
    # unit tests.
    run_ctest sanitizer --test-dir "$asan_build" --output-on-failure -j"$(nproc)" -LE timing "$@" ||
        asan_status=$?
else
    asan_status=$?
    echo "the build failed" >"$outputs/sanitizer"
fi

# The summary: each half's closing lines as ctest wrote them, then the two halves together in
# ctest's own words, so that whoever reads only the last lines reads the whole run's result.
passed_total=0
failed_total=0
every_half_counted=true
summary_line() { # name status label
    local name=$1 status=$2 label=$3 counts verdict=passed failed total
    [ "$status" -eq 0 ] || verdict=FAILED
    counts=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$outputs/$name" |
        tail -n1)
    if [ -z "$counts" ]; then
        every_half_counted=false
        counts=$(grep -qx 'the build failed' "$outputs/$name" && echo "the build failed" ||
            echo "no tests were run")
    else
        read -r failed total < <(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/' <<<"$counts")
        failed_total=$((failed_total + failed))
        passed_total=$((passed_total + total - failed))
    fi
    printf '%-16s %-7s %s\n' "$label:" "$verdict" "$counts"
    sed -n '/^The following tests FAILED:/,/^[^[:space:]]/{/^[[:space:]]/p}' "$outputs/$name"
}
echo
echo "== Both halves of the test run =="
summary_line normal "$normal_status" "normal build"
summary_line sanitizer "$asan_status" "sanitizer build"
total=$((passed_total + failed_total))
# A half whose tests never ran has no count to add: a sum without it would read as a pass.
if "$every_half_counted" && [ "$total" -gt 0 ]; then
    percent=$(((passed_total * 100 + total / 2) / total))
    [ "$failed_total" -eq 0 ] || [ "$percent" -lt 100 ] || percent=99
    echo "$percent% tests passed, $failed_total tests failed out of $total"
fi
if [ "$normal_status" -ne 0 ] || [ "$asan_status" -ne 0 ]; then
    echo "Errors while running the test suite: see the halves marked FAILED above"
    exit 1
fi
