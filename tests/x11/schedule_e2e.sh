#!/usr/bin/env bash
# The auto-update schedule of the real program over a day, in about two minutes: the program
# runs under an accelerated clock (faketime) on Xvfb with a window manager, against a
# loopback Daytime server, with --dry-run. A user's keys choose Tools > Auto-Update > 1 Hour,
# a day goes by (the second half of it with every processor kept busy), the schedule is
# switched off, and the log must hold 24 automatic syncs, one an hour: a few real milliseconds
# are a minute of the accelerated clock, so a loaded machine makes syncs late by minutes, and
# the check asks what load cannot fake (schedule_spacing.py): one sync in each interval, and an
# interval over the day of 60 ticks, not 59 or 61. Then the same with 2 Hours and the machine
# busy throughout: 12 syncs, 120 minutes apart. The spacing found is printed. Last, three
# hours of automatic syncs that cannot write their log open no box.
# usage: schedule_e2e.sh BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)

# Fake minutes per real second. 5 fake seconds (the connect and reply waits) are 3.5 ms of real
# time, which a loopback server that answers at once meets even on a busy machine.
speed=1440
tick_ms=$((60000 / speed))

command -v faketime >/dev/null || { echo "FAIL: faketime is not installed" >&2; exit 1; }
busy=()
stop_busy() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
    busy=()
}
before_cleanup() { stop_busy; }
failure_details() { [ -f "${log:-}" ] && cp "$log" "$artefacts/schedule-failure-log.dat" || true; }
source "$here/x_desktop.sh"
begin_x_test schedule
# Real seconds for a span of fake minutes.
real_seconds() { awk -v m="$1" -v s="$speed" 'BEGIN { printf "%.3f", m * 60 / s }'; }
make_busy() {
    for ((i = 0; i < $(nproc); i++)); do
        (while :; do :; done) &
        busy+=($!)
    done
}

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop

/usr/bin/python3 "$here/daytime_server.py" "$work/port" &
pids+=($!)
wait_for 300 test -s "$work/port" || fail "Daytime server did not start"
port=$(cat "$work/port")

mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
log=$work/app/log.dat

faketime -f "+0 x$speed" "$work/app/quellmoor" --dry-run --server "127.0.0.1:$port" \
    >"$work/app.out" 2>&1 &
app=$!
pids+=($app)
wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)
wait_for 150 sh -c "xwininfo -id $window | grep -q IsViewable" || fail "the window is not shown"

# Tools > Auto-Update, then the first or the second item of the sub-menu; with a file name,
# a screenshot of the open menu first.
choose() { # 1|2 [SCREENSHOT]
    xdotool windowactivate --sync "$window"
    xdotool key --clearmodifiers alt+t
    sleep 0.15
    xdotool key Right
    sleep 0.15
    if [ "$1" = 2 ]; then xdotool key Down && sleep 0.1; fi
    if [ -n "${2:-}" ]; then import -window root "$2"; fi
    xdotool key Return
}
entries() { [ -f "$log" ] && grep -c '^::' "$log" || echo 0; }

# Checks the log's entries from entry $1 on: $2 syncs, one every $3 minutes (see the checker
# for what a loaded machine may do to their time stamps and what it may not).
check_spacing() {
    /usr/bin/python3 "$here/schedule_spacing.py" "$log" "$@"
}

# Runs one schedule for a day of fake time, the machine busy from the given fake hour on, then
# switches it off a quarter of an hour after the day's last sync has been logged and checks
# the log. Waiting for that sync, not for a span of real time, keeps a slow menu or a late sync
# on a loaded machine from moving the switch-off past the next one or before the last one.
run_day() { # item interval_minutes busy_from_hour
    local item=$1 minutes=$2 busy_from=$3 before syncs
    before=$(entries)
    syncs=$((24 * 60 / minutes))
    choose "$item"
    sleep "$(real_seconds $((busy_from * 60)))"
    make_busy
    # Half as long again as the rest of the day, in tenths of a second, and ten seconds more: a
    # schedule that never gets there is told by the check below.
    local tenths
    tenths=$(awk -v s="$(real_seconds $(((24 - busy_from) * 60)))" 'BEGIN { printf "%d", s * 15 + 100 }')
    wait_for "$tenths" sh -c \
        "[ \"\$(/usr/bin/python3 '$here/schedule_spacing.py' --count '$log' $before)\" -ge $syncs ]" ||
        true
    sleep "$(real_seconds 15)"
    stop_busy
    choose "$item" "$artefacts/schedule-$item-hour-marked.png" # the marked item again: off
    sleep "$(real_seconds $((3 * minutes)))"
    kill -0 "$app" || fail "the program ended"
    echo "$item-hour schedule, busy from hour $busy_from:"
    cp "$log" "$artefacts/schedule-log.dat"
    check_spacing "$before" "$syncs" "$minutes" || fail "the $item-hour schedule"
}

run_day 1 60 12
run_day 2 120 0

# With the log made a folder, every automatic sync fails to log: three hours of them must
# leave no box on the screen, where each used to open one and stack them up.
rm -f "$log"
mkdir "$log"
choose 1
sleep "$(real_seconds $((3 * 60 + 30)))"
if xdotool search --onlyvisible --name '^Quellmoor$' >/dev/null; then
    fail "an automatic sync opened a box"
fi
choose 1 # off

xdotool windowactivate --sync "$window" key --clearmodifiers alt+f
sleep 0.15
xdotool key x
# Ended: gone, or a zombie until it is waited for.
wait_for 150 sh -c "! test -e /proc/$app || grep -q ') Z' /proc/$app/stat" ||
    fail "Exit did not end the program"
wait "$app" || fail "the program ended with an error"
echo "1 passed, 0 failed"
