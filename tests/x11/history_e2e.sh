#!/usr/bin/env bash
# The History window of the real program on a real X server (Xvfb) with a window manager:
# File > History opens it beside the main window over a history of three days, a second
# File > History brings the same window forward, a sync made in the main window while it is
# open shows up in it, and Esc closes it while the program runs on; at scale factor 2 it stays
# whole on the screen. Screenshots go to the artefacts folder.
# usage: history_e2e.sh BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/x_desktop.sh"
begin_x_test history

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop

# A server a second ahead, so that the new sync reads the time and sets nothing (dry run).
start_daytime_server 1

mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
app=$work/app/quellmoor
history=$work/app/history.jsonl
/usr/bin/python3 "$here/history_fixture.py" "$history"

"$app" --dry-run --server "127.0.0.1:$port" >"$work/app.out" 2>&1 &
program=$!
pids+=($program)
wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)
wait_for 150 sh -c "xwininfo -id $window | grep -q IsViewable" || fail "the window is not shown"

open_history() {
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+f
    sleep 0.3
    xdotool key --clearmodifiers h
}
history_windows() { xdotool search --onlyvisible --name '^Quellmoor History$' 2>/dev/null | wc -l; }

open_history
wait_for 300 sh -c "[ \"\$(xdotool search --onlyvisible --name '^Quellmoor History$' | wc -l)\" = 1 ]" ||
    fail "File > History opened no window"
chart=$(xdotool search --onlyvisible --name '^Quellmoor History$' | head -n1)
sleep 0.5

# Beside the main window, not over it, and whole on the screen (1280x800): the main window
# sits in the middle, so there is room on its right, narrower than the window would like.
box() { # left top right bottom of a window's client area
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, x + w, y + h}'
}
read -r main_left main_top main_right main_bottom <<<"$(box "$window")"
read -r left top right bottom <<<"$(box "$chart")"
[ "$left" -gt "$main_right" ] || fail "the History window ($left..$right) is not right of the main window ($main_left..$main_right)"
[ "$right" -le 1280 ] && [ "$bottom" -le 800 ] && [ "$top" -ge 0 ] ||
    fail "the History window ($left,$top)-($right,$bottom) is not whole on the screen"
import -window root "$artefacts/history-desktop.png"
import -window "$chart" "$work/before.png"
cp "$work/before.png" "$artefacts/history-window.png"

# One at a time: File > History again brings the same window forward.
open_history
sleep 0.5
[ "$(history_windows)" = 1 ] || fail "a second History window opened"

# Not modal: the main window's Sync works, and the open History window takes the sync in.
lines=$(wc -l <"$history")
geometry=$(xwininfo -id "$window")
X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$geometry")
client_top=$((Y + HEIGHT - 2160 / 15))
xdotool windowactivate --sync "$window"
xdotool mousemove --sync $((X + (2760 + 1815 / 2) / 15)) $((client_top + (1320 + 255 / 2) / 15)) click 1
wait_for 300 sh -c "[ \$(wc -l <'$history') -gt $lines ]" || fail "the sync added no history line"
grep -q '"outcome":"queried"' <(tail -n1 "$history") || fail "last line: $(tail -n1 "$history")"
sleep 0.5
xdotool windowactivate --sync "$chart"
sleep 0.3
import -window "$chart" "$work/after.png"
cp "$work/after.png" "$artefacts/history-window-after-sync.png"
! cmp -s "$work/before.png" "$work/after.png" || fail "the History window did not change with the sync"

# Esc closes it; the program runs on.
xdotool windowactivate --sync "$chart" key --clearmodifiers Escape
wait_for 150 sh -c "[ \"\$(xdotool search --onlyvisible --name '^Quellmoor History$' | wc -l)\" = 0 ]" ||
    fail "Esc did not close the History window"
grep -q '^[^ ]* [^ ]* Z' "/proc/$program/stat" && fail "the program ended"
xwininfo -id "$window" | grep -q IsViewable || fail "the main window went away"

xdotool windowactivate --sync "$window" key --clearmodifiers alt+f
sleep 0.3
xdotool key --clearmodifiers x
wait_for 150 sh -c "! kill -0 $program 2>/dev/null || grep -q '^[^ ]* [^ ]* Z' /proc/$program/stat" ||
    fail "File > Exit did not end the program"
wait "$program" || fail "the program ended with an error"

# At scale factor 2 the 1280x800 screen is 640x400 to the program: no side of the main window
# has room, and the window keeps to the screen, whole, scrolling what it cannot show.
QT_SCALE_FACTOR=2 "$app" --dry-run --server "127.0.0.1:$port" >"$work/app-scaled.out" 2>&1 &
program=$!
pids+=($program)
wait_for 300 xdotool search --onlyvisible --name '^Quellmoor v3\.7$' || fail "the scaled window did not appear"
window=$(xdotool search --onlyvisible --name '^Quellmoor v3\.7$' | head -n1)
open_history
wait_for 300 sh -c "[ \"\$(xdotool search --onlyvisible --name '^Quellmoor History$' | wc -l)\" = 1 ]" ||
    fail "File > History opened no window at scale factor 2"
chart=$(xdotool search --onlyvisible --name '^Quellmoor History$' | head -n1)
sleep 0.5
import -window root "$artefacts/history-desktop-scale2.png"
read -r left top right bottom <<<"$(box "$chart")"
[ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le 1280 ] && [ "$bottom" -le 800 ] ||
    fail "at scale factor 2 the History window ($left,$top)-($right,$bottom) is not whole on the screen"
kill "$program"
echo "1 passed, 0 failed"
