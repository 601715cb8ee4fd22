#!/usr/bin/env bash
# The real program on a real X server (Xvfb) with a window manager: the window comes up
# centred, a click on Sync against a loopback server changes the log, and so does Return held
# on the button, once; a second start only says that the program runs and ends, and a click
# on Quit ends the program. Screenshots go to the artefacts folder. Then the in-process window
# test runs once more on this X server.
# usage: window_e2e.sh BINARY ARTEFACT_DIR [IN_PROCESS_TEST]
set -euo pipefail
binary=$1
artefacts=$2
in_process_test=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/x_desktop.sh"
begin_x_test window

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop

start_daytime_server

mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
app=$work/app/quellmoor
log=$work/app/log.dat

# A Qt platform of the user's that Qt does not have is said in one line, with the status of no
# display, where Qt would abort: that a display answers changes nothing.
for choice in bogus 'bogus;nonesuch:arg'; do
    status=0
    QT_QPA_PLATFORM=$choice "$app" --dry-run --server "127.0.0.1:$port" \
        >"$work/unknown.out" 2>"$work/unknown.err" || status=$?
    said=$(cat "$work/unknown.err")
    [ "$status" = 69 ] || fail "QT_QPA_PLATFORM=$choice: status $status: $said"
    [ "$(wc -l <"$work/unknown.err")" = 1 ] || fail "QT_QPA_PLATFORM=$choice: not one line: $said"
    grep -qF "QT_QPA_PLATFORM=$choice" "$work/unknown.err" ||
        fail "QT_QPA_PLATFORM=$choice: not named: $said"
done

"$app" --dry-run --server "127.0.0.1:$port" >"$work/first.out" 2>&1 &
first=$!
pids+=($first)
wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)
wait_for 150 sh -c "xwininfo -id $window | grep -q IsViewable" || fail "the window is not shown"
sleep 0.5
import -window root "$artefacts/window.png"

# Centred: the window's middle lies at the screen's middle, give or take a few pixels of
# the frame the window manager adds.
# xwininfo's absolute position is that of the client window itself, frame excluded.
geometry=$(xwininfo -id "$window")
X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
WIDTH=$(sed -n 's/.*Width: *//p' <<<"$geometry")
HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$geometry")
centre_x=$((X + WIDTH / 2))
centre_y=$((Y + HEIGHT / 2))
echo "window at $X,$Y size ${WIDTH}x$HEIGHT, centre $centre_x,$centre_y"
((centre_x >= 640 - 8 && centre_x <= 640 + 8)) || fail "not centred horizontally ($centre_x)"
((centre_y >= 400 - 8 && centre_y <= 400 + 8)) || fail "not centred vertically ($centre_y)"

# Where a button of the client area is on the screen: the client area (4890 x 2160 twips,
# 15 twips a pixel here) sits below the menu bar at the bottom of the window.
client_top=$((Y + HEIGHT - 2160 / 15))
click_button() { # left top width height, in twips
    xdotool mousemove --sync $((X + ($1 + $3 / 2) / 15)) $((client_top + ($2 + $4 / 2) / 15)) click 1
}

xdotool windowactivate --sync "$window"
click_button 2760 1320 1815 255 # Sync
wait_for 300 grep -q "Query Complete with" "$log" || fail "the sync wrote no log entry"
sleep 0.3
import -window root "$artefacts/after-sync.png"
line2=$(sed -n 2p "$log" | tr -d '\r')
[[ $line2 =~ ^"    Query Complete with "[2-4]" seconds time difference"$ ]] || fail "log line: $line2"
[ "$(sed -n 3p "$log")" = "$(printf -- '-%.0s' {1..64})"$'\r' ] || fail "separator line"

# Return held on the focused Sync button, X repeating it all the while, is one click: one sync
# more, where every repeat used to start or cancel one.
entries() { grep -c '^::' "$log"; }
xdotool windowactivate --sync "$window"
xdotool keydown Return
sleep 2
xdotool keyup Return
wait_for 300 sh -c "[ \$(grep -c '^::' '$log') -ge 2 ]" || fail "held Return made no sync"
sleep 1
[ "$(entries)" -eq 2 ] || fail "held Return made $(($(entries) - 1)) log entries, want 1"

# A second start shows one message and ends; the first instance stays.
"$app" --dry-run >"$work/second.out" 2>&1 &
second=$!
wait_for 300 xdotool search --name '^Quellmoor$' || fail "no already-running message"
box=$(xdotool search --name '^Quellmoor$' | head -n1)
sleep 0.3
import -window root "$artefacts/already-running.png"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
wait_for 150 sh -c "! kill -0 $second" || fail "the second start did not end"
wait "$second" || fail "the second start ended with an error"
[ "$(xdotool search --name '^Quellmoor v3\.7$' | wc -l)" -ge 1 ] || fail "the first window went away"
kill -0 "$first" || fail "the first instance ended"

# Help > About opens the About window over the main window, with the main window's caption,
# at its first position; Esc closes it and the program runs on.
caption=$(xdotool getwindowname "$window")
xdotool windowactivate --sync "$window" key --clearmodifiers alt+h
sleep 0.3
xdotool key --clearmodifiers a
about_window() {
    for id in $(xdotool search --name "^$caption\$"); do
        xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q "window id" && echo "$id" && return 0
    done
    return 1
}
wait_for 300 about_window || fail "Help > About opened no window above the main one"
about=$(about_window)
wait_for 150 sh -c "xwininfo -id $about | grep -q IsViewable" || fail "the About window is not shown"
sleep 0.5
import -window root "$artefacts/about.png"
about_geometry=$(xwininfo -id "$about")
about_x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$about_geometry")
about_y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$about_geometry")
about_size=$(sed -n 's/.*Width: *//p' <<<"$about_geometry")x$(sed -n 's/.*Height: *//p' <<<"$about_geometry")
echo "About window at $about_x,$about_y size $about_size"
# 7725 and 5790 twips from the screen's corner, 4260 x 2880 twips, at 15 twips a pixel.
((about_x == 515 && about_y == 386)) || fail "About window at $about_x,$about_y, not 515,386"
[ "$about_size" = "284x192" ] || fail "About window size $about_size"
xprop -id "$about" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG || fail "not a dialog"
xdotool windowactivate --sync "$about" key --clearmodifiers Escape
wait_for 150 sh -c "! xwininfo -id $about 2>/dev/null | grep -q IsViewable" || fail "Esc did not close it"
sleep 0.5
kill -0 "$first" && ! grep -q '^[^ ]* [^ ]* Z' "/proc/$first/stat" || fail "the program ended"
xwininfo -id "$window" | grep -q IsViewable || fail "the main window went away"
import -window root "$artefacts/after-about.png"

# Quit ends the program.
xdotool windowactivate --sync "$window"
click_button 2760 1680 1815 255 # Quit
wait_for 150 sh -c "! kill -0 $first" || fail "Quit did not end the program"
wait "$first" || fail "the program ended with an error"

if [ -n "$in_process_test" ]; then
    "$in_process_test" -platform xcb
fi
echo "1 passed, 0 failed"
