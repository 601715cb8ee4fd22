#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite. As root the suite runs without
# the right to set the clock, so no test can ever move this machine's time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${QUELLMOOR_BUILD_DIR:-$top/build}
guard=()
[ "$(id -u)" -ne 0 ] || guard=(setpriv --bounding-set=-sys_time)
"${guard[@]}" ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
