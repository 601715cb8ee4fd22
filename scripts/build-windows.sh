#!/usr/bin/env bash
# Builds the core and its tests for 64-bit Windows into ./build-windows (or
# $QUELLMOOR_WINDOWS_BUILD_DIR), with Debian's mingw-w64; installs the cross compiler and Wine
# first when either is missing. The .exe files run on Windows as they are, or here under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUELLMOOR_WINDOWS_BUILD_DIR:-$top/build-windows}
"$top/scripts/install-deps.sh" cmake make g++-mingw-w64-x86-64-posix wine64 doctest-dev \
    nlohmann-json3-dev
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/windows/x86_64-w64-mingw32.cmake" >/dev/null
cmake --build "$build" -j"${QUELLMOOR_BUILD_JOBS:-$(nproc)}"
