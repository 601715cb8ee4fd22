#!/usr/bin/env bash
# One window per user without XDG_RUNTIME_DIR, on a real X server: as nobody (whose home does
# not exist) and as root, each with a second start that only says the program runs and ends,
# while the other user's window stands beside it; before that, root's start beside a runtime
# folder open to everyone, where nobody holds a lock of the program's name, is not refused.
# usage: instance_e2e.sh BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ]; then
    echo "SKIPPED: runs the program as nobody, which needs root"
    exit 77
fi

failure_details() { tail -n 5 "$work"/out-* >&2 2>/dev/null || true; }
source "$here/x_desktop.sh"
begin_x_test instance

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop

# Both users reach the copy of the program; the temporary folder is shared, as /tmp is.
chmod 0755 "$work"
mkdir "$work/app" "$work/root-home"
mkdir -m 1777 "$work/tmp"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
chmod -R a+rX "$work/app"
[ -z "${QUELLMOOR_PRIVATE_LIBDIR:-}" ] || chmod -R a+rX "$work/${QUELLMOOR_PRIVATE_LIBDIR%%/*}"

start_as() { # user home [runtime folder]; sets started
    setpriv --reuid="$1" --regid="$1" --clear-groups -- \
        env -u XDG_RUNTIME_DIR ${3:+XDG_RUNTIME_DIR="$3"} HOME="$2" \
        TMPDIR="$work/tmp" "$work/app/quellmoor" --dry-run --server 127.0.0.1:1 \
        >"$work/out-$1-$RANDOM" 2>&1 &
    started=$!
    pids+=($started)
}
main_window_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Quellmoor v3\.7$'; }
box_of() { xdotool search --all --onlyvisible --pid "$1" --name '^Quellmoor$'; }
ended() { [ ! -e "/proc/$1" ] || grep -q '^[^ ]* [^ ]* Z' "/proc/$1/stat"; }

# The first start of a user shows its window and no box; a second one only its box, and ends
# once that is dismissed.
first_start() { # user home [runtime folder]; sets first
    start_as "$@"
    first=$started
    wait_for 300 main_window_of "$first" || fail "user $1: the first window did not appear"
    ! box_of "$first" >/dev/null || fail "user $1: the first start showed a box"
}
second_start_refused() { # user home
    start_as "$1" "$2"
    local second=$started box
    wait_for 300 box_of "$second" || fail "user $1: the second start showed no box"
    ! main_window_of "$second" >/dev/null || fail "user $1: the second start showed a window"
    box=$(box_of "$second" | head -n1)
    sleep 0.3
    import -window root "$artefacts/already-running-$1.png"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return
    wait_for 150 ended "$second" || fail "user $1: the second start did not end"
    wait "$second" || fail "user $1: the second start ended with an error"
}

# A runtime folder open to everyone (mode 1777), where another user holds a lock file of the
# program's name, is not root's: root's start shows its window, its lock in its own folder.
mkdir -m 1777 "$work/open-runtime"
planted=$work/open-runtime/quellmoor.lock
setpriv --reuid=65534 --regid=65534 --clear-groups -- flock --no-fork "$planted" sleep 600 &
holder=$!
pids+=($holder)
held() { [ -e "$planted" ] && ! flock --nonblock "$planted" true; }
wait_for 300 held || fail "nobody's lock in the open runtime folder was not taken"
first_start 0 "$work/root-home" "$work/open-runtime"
[ -e "$work/tmp/quellmoor-0/quellmoor.lock" ] || fail "root's lock is not in root's own folder"
kill "$first"
wait_for 150 ended "$first" || fail "root's window beside the open runtime folder did not end"
kill "$holder"

first_start 65534 /nonexistent
nobody=$first
second_start_refused 65534 /nonexistent

first_start 0 "$work/root-home"
root=$first
second_start_refused 0 "$work/root-home"

import -window root "$artefacts/two-users.png"
! ended "$nobody" || fail "nobody's first instance ended"
! ended "$root" || fail "root's first instance ended"
for user in 0 65534; do
    [ "$(stat -c '%u %a %F' "$work/tmp/quellmoor-$user")" = "$user 700 directory" ] ||
        fail "the lock folder of user $user: $(stat -c '%u %a %F' "$work/tmp/quellmoor-$user")"
    # The first instance is told nothing, so nothing of it waits to be reached.
    leftover=$(find "$work/tmp/quellmoor-$user" -mindepth 1 ! -name quellmoor.lock)
    [ -z "$leftover" ] || fail "user $user: more than the lock in its folder: $leftover"
done
echo "1 passed, 0 failed"
