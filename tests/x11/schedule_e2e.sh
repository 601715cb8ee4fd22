#!/usr/bin/env bash
# The auto-update schedule of the real program over a day, in about two minutes: the program
# runs under an accelerated clock (faketime) on Xvfb with a window manager, against a
# loopback Daytime server, with --dry-run. A user's keys choose Tools > Auto-Update > 1 Hour,
# a day goes by (the second half of it with every processor kept busy), the schedule is
# switched off, and the log must hold 24 automatic syncs, each 60 minutes after the one
# before, give or take one tick of the minute timer. Then the same with 2 Hours and the
# machine busy throughout: 12 syncs, 120 minutes apart. The spacing found is printed. Last,
# three hours of automatic syncs that cannot write their log open no box.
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

# Checks the log's entries from entry $1 on: $2 syncs, $3 minutes apart give or take one.
check_spacing() {
    /usr/bin/python3 - "$log" "$@" <<'PY'
import datetime, sys
path, first, count, minutes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
lines = open(path, encoding="utf-8", newline="").read().split("\r\n")
entries = [(lines[i].strip(":"), lines[i + 1]) for i in range(0, len(lines) - 2, 3)][first:]
# One sync leaves one entry, or two a few seconds apart (a cancel or a reply inside the wait,
# then the timeout); its time is that of its first. On a busy machine the accelerated
# five-second waits can run out: that is the sync's outcome, not the schedule's concern.
stamps, outcomes, year, last = [], {}, datetime.date.today().year, None
for stamp, message in entries:
    when = datetime.datetime.strptime("%d %s" % (year, stamp), "%Y %A %B %d %I:%M:%S %p")
    if last and when < last:  # the stamp has no year: a new year has begun
        year += 1
        when = when.replace(year=year)
    if not last or (when - last).total_seconds() > 30:
        stamps.append(when)
    last = when
    outcome = message.split(" with ")[0].strip()
    outcomes[outcome] = outcomes.get(outcome, 0) + 1
print("entries: %s" % ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items())))
gaps = [(b - a).total_seconds() for a, b in zip(stamps, stamps[1:])]
print("%d syncs, %s to %s" % (len(stamps), stamps[0] if stamps else "-", stamps[-1] if stamps else "-"))
if gaps:
    print("spacing: min %.0f s, max %.0f s, mean %.1f s (want %d s +- 60)"
          % (min(gaps), max(gaps), sum(gaps) / len(gaps), minutes * 60))
if len(stamps) != count:
    sys.exit("%d automatic syncs, want %d" % (len(stamps), count))
bad = [g for g in gaps if abs(g - minutes * 60) > 60]
if bad:
    sys.exit("spacing off by more than a tick: %s" % bad)
PY
}

# Runs one schedule for a day and a half hour of fake time, the machine busy from the given
# fake hour on, then switches it off and checks the log.
run_day() { # item interval_minutes busy_from_hour
    local item=$1 minutes=$2 busy_from=$3 before
    before=$(entries)
    choose "$item"
    sleep "$(real_seconds $((busy_from * 60)))"
    make_busy
    sleep "$(real_seconds $(((24 - busy_from) * 60 + 30)))"
    stop_busy
    choose "$item" "$artefacts/schedule-$item-hour-marked.png" # the marked item again: off
    sleep "$(real_seconds $((3 * minutes)))"
    kill -0 "$app" || fail "the program ended"
    echo "$item-hour schedule, busy from hour $busy_from:"
    cp "$log" "$artefacts/schedule-log.dat"
    check_spacing "$before" $((24 * 60 / minutes)) "$minutes" || fail "the $item-hour schedule"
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
