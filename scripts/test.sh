#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite; then builds it once more with
# AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan) and runs it again. As root
# the suite runs without the right to set the clock, so no test can ever move this machine's
# time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${QUELLMOOR_BUILD_DIR:-$top/build}
guard=()
[ "$(id -u)" -ne 0 ] || guard=(setpriv --bounding-set=-sys_time)
"${guard[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"

# Unoptimised: it builds in about two thirds of the time, and the suite waits on the network
# and the clock far more than it computes.
asan_build=${QUELLMOOR_ASAN_BUILD_DIR:-$top/build-asan}
cmake -S "$top" -B "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DQUELLMOOR_SANITIZE=ON >/dev/null
cmake --build "$asan_build" -j"$(nproc)"
# Every process the tests start (the program itself, the window tests) inherits these: the
# first error ends the process with a failure, leaks included. The schedule test runs the
# program under faketime, which preloads itself ahead of the sanitizer's runtime.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$top/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Tests labelled "timing" measure real-time spacing to a few milliseconds of real time, which an
# unoptimised build with sanitizers cannot keep; the logic they drive runs here in its unit tests.
"${guard[@]}" ctest --test-dir "$asan_build" --output-on-failure -j"$(nproc)" -LE timing "$@"
