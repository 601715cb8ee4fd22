#!/usr/bin/env bash
# The shown window left alone on a real X server with a window manager: its running clock
# repaints once a second, and nothing of that reaches Qt's X event thread, which has nothing to
# read unless the server sends something; the clock still changes. The threads' wake-ups are
# counted from their context switches, which do not grow with the machine's load the way times
# do.
# usage: idle_wakeups_e2e.sh BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/x_desktop.sh"
begin_x_test idle-wakeups

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop
start_daytime_server

mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"

"$work/app/quellmoor" --dry-run --server "127.0.0.1:$port" >"$work/app.out" 2>&1 &
app=$!
pids+=($app)
wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)
wait_for 150 sh -c "xwininfo -id $window | grep -q IsViewable" || fail "the window is not shown"
# What the window manager and the first paint bring is over by then.
sleep 2

# The thread of the program named $1: its voluntary and involuntary context switches, summed.
switches_of_thread() {
    local task
    for task in /proc/$app/task/*; do
        if [ "$(cat "$task/comm")" = "$1" ]; then
            awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }' "$task/status"
            return 0
        fi
    done
    fail "the program has no thread named $1"
}
# The main thread's voluntary context switches: each one a sleep that something ended.
main_thread_sleeps() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$app/status"; }

seconds=10
import -window "$window" "$artefacts/idle-before.png"
events_before=$(switches_of_thread QXcbEventQueue)
main_before=$(main_thread_sleeps)
sleep "$seconds"
main_after=$(main_thread_sleeps)
events_after=$(switches_of_thread QXcbEventQueue)
import -window "$window" "$artefacts/idle-after.png"

woken=$((events_after - events_before))
main_woken=$((main_after - main_before))
echo "in $seconds s of the shown window's running clock: the X event thread woke $woken times," \
    "the main thread $main_woken"
# One repaint a second made it wake once a second, to read the reply to a round trip that the
# repaint waited for; a stray event of the server's is allowed for.
((woken <= 3)) || fail "the X event thread woke $woken times in $seconds s"
# The tick itself, once a second, and nothing else: the wait for that reply made two; room is
# left for a stray event and a one-off timer of Qt's.
((main_woken <= seconds * 3 / 2)) || fail "the main thread woke $main_woken times in $seconds s"

# The running clock went on all the while: the window looks different after ten seconds
# (compare says 1 for images that differ, 0 for the same, 2 when it could not compare).
differ=0
compare -metric AE "$artefacts/idle-before.png" "$artefacts/idle-after.png" null: \
    2>"$work/compare" || differ=$?
[ "$differ" = 1 ] || fail "the window after $seconds s against before: $differ, $(cat "$work/compare")"
kill -0 "$app" || fail "the program ended"
