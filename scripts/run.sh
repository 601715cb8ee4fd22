#!/usr/bin/env bash
# Sets everything up, builds, and starts Quellmoor. Arguments go to the program.
# Without a display it says so and runs one sync from the command line that only queries.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
binary=${QUELLMOOR_BUILD_DIR:-$top/build}/src/app/quellmoor
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --sync "* ]]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): running one query instead:"
    echo "  quellmoor --sync --dry-run $*"
    exec "$binary" --sync --dry-run "$@"
fi
exec "$binary" "$@"
