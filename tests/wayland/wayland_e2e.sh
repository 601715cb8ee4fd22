#!/usr/bin/env bash
# The real program in a Wayland session, on a headless weston with its own runtime folder and
# a private session bus that carries the accessibility bus (headless weston has no seat, so the
# program is driven over that bus, and from the X side through xdotool):
#  1. with only WAYLAND_DISPLAY set, the window comes up on Wayland: read, Sync against a
#     loopback server, Quit, all over the accessibility bus; a screenshot from weston;
#  2. with WAYLAND_DISPLAY naming a socket that nothing listens on any more and
#     QT_QPA_PLATFORM=wayland, the program says so in one line and exits 69;
#  3. with XWayland as well (DISPLAY set, as in a Plasma or GNOME session) and a
#     StatusNotifierWatcher on the bus, the window is on XWayland, and minimising it hides it
#     and registers its item; Activate brings it back. Weston's own X window manager never
#     minimises an X window, so XWayland runs rootless under openbox here, which does;
#  4. the user's QT_QPA_PLATFORM=wayland still wins over XWayland.
# usage: wayland_e2e.sh BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
x11=$here/../x11
mkdir -p "$artefacts"
rm -f "$artefacts"/*.png

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    # Xwayland can take a while over its TERM; nothing of the rig may outlive the test.
    for ((i = 0; i < 20; i++)); do
        alive=0
        for pid in "${pids[@]}"; do [ -e "/proc/$pid" ] && alive=1; done
        [ $alive = 0 ] && break
        sleep 0.1
    done
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
step() { echo "-- $*"; }
screenshot() { # name
    mkdir -p "$work/shots"
    (cd "$work/shots" && rm -f ./*.png && timeout 20 weston-screenshooter >/dev/null 2>&1 &&
        mv ./wayland-screenshot-*.png "$artefacts/$1.png") || true
}
fail() {
    echo "FAIL: $*" >&2
    screenshot failure
    for out in "$work"/*/out; do [ -f "$out" ] && { echo "$out:"; cat "$out"; } >&2; done
    exit 1
}
source "$x11/x_desktop.sh"
a11y() { timeout 120 /usr/bin/python3 "$here/wayland_a11y.py" "$@"; }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export LANG=C TZ=UTC XDG_STATE_HOME=$work/state QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
unset LC_ALL DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP

# --- the session ------------------------------------------------------------------------------
# --debug lets weston-screenshooter take pictures; --idle-time=0 keeps the screen unlocked.
weston --backend=headless-backend.so --use-pixman --socket=quellmoor-wayland --no-config \
    --debug --idle-time=0 --log="$work/weston.log" 2>/dev/null &
pids+=($!)
wait_for 300 test -S "$XDG_RUNTIME_DIR/quellmoor-wayland" || fail "weston did not start"
export WAYLAND_DISPLAY=quellmoor-wayland

start_accessibility_bus

start_daytime_server
install_window_part "$work"

app_pid=
log=
start_app() { # name [VARIABLE=value...]
    local name=$1
    shift
    mkdir "$work/$name"
    cp "$binary" "$work/$name/quellmoor"
    log=$work/$name/log.dat
    env "$@" "$work/$name/quellmoor" --dry-run --server "127.0.0.1:$port" >"$work/$name/out" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
}
# A process that has ended, even one not yet reaped.
ended() { [ ! -e "/proc/$1/stat" ] || [ "$(awk '{print $3}' "/proc/$1/stat")" = Z ]; }
quit_over_a11y() {
    a11y press Quit || fail "Quit could not be pressed"
    wait_for 150 ended "$app_pid" || fail "Quit did not end the program"
    wait "$app_pid" || fail "the program ended with status $? after Quit"
}

# --- 1. Wayland alone -------------------------------------------------------------------------
step "the window on Wayland"
start_app wayland
a11y shown "Quellmoor v3" || fail "the window did not come up on Wayland"
screenshot wayland-window
a11y press Sync || fail "Sync could not be pressed"
wait_for 300 sh -c "grep -q 'Query Complete with' '$log'" || fail "the Sync wrote no log entry"
screenshot wayland-after-sync
quit_over_a11y

# --- 2. a stale Wayland socket ----------------------------------------------------------------
step "a stale Wayland socket"
/usr/bin/python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.close()' \
    "$XDG_RUNTIME_DIR/wayland-stale"
mkdir "$work/stale"
cp "$binary" "$work/stale/quellmoor"
status=0
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-stale timeout 60 "$work/stale/quellmoor" \
    --dry-run >"$work/stale/stdout" 2>"$work/stale/stderr" || status=$?
cat "$work/stale/stderr"
[ $status = 69 ] || fail "a stale Wayland socket ended the program with status $status"
[ "$(wc -l <"$work/stale/stderr")" = 1 ] || fail "not one line on standard error"
grep -q '^No display to show the window on: .*WAYLAND_DISPLAY=wayland-stale.*--sync' \
    "$work/stale/stderr" || fail "the line does not name the display"
[ ! -s "$work/stale/stdout" ] || fail "something on standard output"

# --- 3. XWayland and a notification area ------------------------------------------------------
step "XWayland with a StatusNotifierWatcher"
exec 3>"$work/display"
Xwayland -rootless -noreset -displayfd 3 -nolisten tcp >"$work/xwayland.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 300 test -s "$work/display" || fail "XWayland did not start"
export DISPLAY=:$(head -n1 "$work/display")
grep -v debian-menu /etc/xdg/openbox/rc.xml >"$work/rc.xml"
openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 300 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "no window manager on XWayland"
/usr/bin/python3 -m dbusmock --template "$x11/sni_watcher.py" >"$work/watcher.log" 2>&1 &
watcher_pid=$!
pids+=($watcher_pid)
panel_says() { /usr/bin/python3 "$x11/sni_panel.py" "$@"; }
wait_for 300 panel_says items || fail "the watcher did not start"

# As a Plasma Wayland session sets it: Qt alone would then choose Wayland. Under the sanitizers
# leaks are not looked for in this run, as in the X11 tray test: Qt 6.4's exported tray icon
# leaves its D-Bus menu and interfaces unfreed.
start_app xwayland XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE \
    "ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0"
wait_for 300 xdotool search --name '^Quellmoor v3' || fail "the window did not come up on XWayland"
window=$(xdotool search --name '^Quellmoor v3' | head -n1)
shown() { xwininfo -id "$window" | grep -q IsViewable; }
hidden() { xwininfo -id "$window" | grep -q IsUnMapped; }
wait_for 150 shown || fail "the window is not shown on XWayland"
caption=$(xdotool getwindowname "$window")
[ -z "$(panel_says items)" ] || fail "an item before minimising"
xdotool windowminimize --sync "$window"
wait_for 150 hidden || fail "minimising did not hide the window"
wait_for 150 sh -c "/usr/bin/python3 '$x11/sni_panel.py' items | grep -q ." ||
    fail "no item registered with the watcher"
item=$(panel_says items | tail -n1)
tooltip=$(panel_says tooltip "$item")
echo "item $item, tooltip '$tooltip'"
[ "$tooltip" = "$caption" ] || fail "the tooltip '$tooltip' is not the caption '$caption'"
panel_says activate "$item"
wait_for 150 shown || fail "Activate did not bring the window back"
wait_for 150 sh -c "! /usr/bin/python3 '$x11/sni_panel.py' present '$item'" ||
    fail "the item stayed after Activate"
quit_over_a11y

# --- 4. the user's own choice -----------------------------------------------------------------
step "QT_QPA_PLATFORM=wayland beside XWayland"
# No watcher: what this run checks needs none, and without one the sanitizers look for leaks.
kill "$watcher_pid"
wait_for 150 ended "$watcher_pid" || fail "the watcher did not end"
start_app chosen QT_QPA_PLATFORM=wayland
a11y shown "Quellmoor v3" || fail "the window did not come up"
! xdotool search --name '^Quellmoor v3' >/dev/null 2>&1 ||
    fail "the window went to XWayland against the user's choice"
screenshot wayland-chosen
quit_over_a11y

echo "1 passed, 0 failed"
