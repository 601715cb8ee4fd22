#!/usr/bin/env bash
# The real program as a screen reader meets it: on Xvfb with a window manager, with a private
# session bus that carries the accessibility bus, against a loopback Daytime server.
# a11y_check.py does the reading and pressing; a screenshot goes to the artefacts folder.
# With an X11 system tray beside it, the window goes into the tray and a11y_tray_check.py reads
# and drives the tray menu that a right click on the icon opens.
# Then the window test's announcement cases run in-process on the same buses.
# usage: a11y_e2e.sh BINARY ARTEFACT_DIR [WINDOW_TEST]
set -euo pipefail
binary=$1
artefacts=$2
window_test=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

source "$here/x_desktop.sh"
begin_x_test a11y

export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus XDG_STATE_HOME=$work/state
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_x_desktop

start_accessibility_bus

start_daytime_server

start_tray_host

# A folder of its own, so that there is no log until the first sync.
mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
"$work/app/quellmoor" --dry-run --server "127.0.0.1:$port" >"$work/app.out" 2>&1 &
app=$!
pids+=($app)
wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
sleep 0.5
import -window root "$artefacts/a11y-window.png"

timeout 120 /usr/bin/python3 "$here/a11y_check.py" "Quellmoor v3.7" ||
    { cat "$work/app.out" >&2; fail "the accessibility checks failed"; }
import -window root "$artefacts/a11y-after.png"
grep -q "Query Complete with" "$work/app/log.dat" || fail "the sync wrote no log entry"
! grep -q ' Z ' "/proc/$app/stat" && kill -0 "$app" || fail "the program ended"

window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)
shown() { xwininfo -id "$window" | grep -q IsViewable; }
hidden() { xwininfo -id "$window" | grep -q IsUnMapped; }
into_tray_and_menu() {
    xdotool windowminimize --sync "$window"
    wait_for 150 hidden || fail "minimising did not hide the window"
    wait_for 150 icon_in_tray || fail "no icon in the tray after minimising"
    # A click that comes while the tray is still embedding the icon is lost.
    for ((try = 0; try < 3; try++)); do
        click_icon 3
        wait_for 20 menu_open && return 0
    done
    fail "the tray menu did not open"
}
into_tray_and_menu
timeout 120 /usr/bin/python3 "$here/a11y_tray_check.py" sync "$work/app/log.dat" "$work/port.stall" ||
    { cat "$work/app.out" >&2; fail "the tray menu's checks failed"; }
import -window root "$artefacts/a11y-tray-sync.png"
wait_for 150 shown || fail "the tray Sync did not show the window"

into_tray_and_menu
timeout 120 /usr/bin/python3 "$here/a11y_tray_check.py" open ||
    { cat "$work/app.out" >&2; fail "the tray menu's Open failed"; }
wait_for 150 shown || fail "the tray menu's Open did not bring the window back"
wait_for 150 no_icon_in_tray || fail "the icon stayed after the tray menu's Open"
import -window root "$artefacts/a11y-tray-open.png"
kill "$app"

if [ -n "$window_test" ]; then
    "$window_test" -platform xcb everyChangeOfAMarkIsAnnouncedOnce >"$work/window_test.out" 2>&1 ||
        { cat "$work/window_test.out" >&2; fail "the announcement cases failed"; }
    ! grep -q '^SKIP' "$work/window_test.out" || fail "the announcement cases were skipped"
    grep -E '^(PASS|FAIL)' "$work/window_test.out"
fi
echo "1 passed, 0 failed"
