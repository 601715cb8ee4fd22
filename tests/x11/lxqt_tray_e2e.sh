#!/usr/bin/env bash
# The real program in a real panel, LXQt's, on its own X server and session bus:
#  1. with only the panel's legacy "tray" plugin, which takes the X11 tray icon and never shows
#     it: the window comes back by itself, and minimising then leaves it minimised on the task
#     bar;
#  2. with its "statusnotifier" plugin (and the watcher that comes with it): minimising hides
#     the window into the panel, where it stays, and the item's Activate brings it back.
# Exits 77 where lxqt-panel is not installed.
# usage: lxqt_tray_e2e.sh BINARY ARTEFACT_DIR
set -euo pipefail
binary=$1
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v lxqt-panel >/dev/null || { echo "lxqt-panel is not installed"; exit 77; }

step() { echo "-- $*"; }
failure_details() {
    for out in "$work"/*/out "$work"/panel-*.log; do [ -f "$out" ] && { echo "$out:"; cat "$out"; } >&2; done
}
source "$here/x_desktop.sh"
begin_x_test lxqt-tray

export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop
dbus-daemon --session --nofork --print-address=4 4>"$work/bus" 2>"$work/dbus.log" &
pids+=($!)
wait_for 300 test -s "$work/bus" || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
# The panel writes a configuration without plugins unless it finds its defaults here.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CONFIG_DIRS=/etc/xdg:/usr/share
mkdir -p "$XDG_CONFIG_HOME/lxqt"

install_window_part "$work"
start_app() { # name
    mkdir "$work/$1"
    cp "$binary" "$work/$1/quellmoor"
    "$work/$1/quellmoor" --dry-run --server 127.0.0.1:9 >"$work/$1/out" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
    window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)
    wait_for 150 shown || fail "the window is not shown"
    sleep 0.3
}
shown() { xwininfo -id "$window" | grep -q IsViewable; }
hidden() { xwininfo -id "$window" | grep -q IsUnMapped; }
iconic() { xprop -id "$window" WM_STATE | grep -q 'window state: Iconic'; }
withdrawn() { hidden && ! iconic; }
minimise() { xdotool windowminimize --sync "$window"; }
end_app() {
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+f x
    wait_for 150 sh -c "[ ! -e /proc/$app_pid/stat ] || [ \"\$(awk '{print \$3}' /proc/$app_pid/stat)\" = Z ]" ||
        fail "File > Exit did not end the program"
    wait "$app_pid" || fail "the program ended with status $? after File > Exit"
}
start_panel() { # plugin; the panel has taken its part once $2 is in its log
    cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<CONF
[General]
__userfile__=true
panels=panel1

[panel1]
plugins=$1
position=Top

[$1]
type=$1
CONF
    lxqt-panel >"$work/panel-$1.log" 2>&1 &
    panel_pid=$!
    pids+=($panel_pid)
    wait_for 300 grep -q "$2" "$work/panel-$1.log" || fail "the panel's $1 did not start"
}

step "the legacy tray plugin, which never shows the icon"
start_panel tray "Manager selection claimed"
start_app legacy
minimise
wait_for 150 withdrawn || fail "minimising did not hide the window"
wait_for 150 grep -q "trying to dock" "$work/panel-tray.log" || fail "the panel was not asked to dock"
wait_for 150 shown || fail "the window stayed hidden behind an icon that the panel does not show"
minimise
wait_for 150 iconic || fail "minimising again did not leave the window minimised"
sleep 0.5
iconic || fail "the window did not stay minimised on the task bar"
end_app
kill "$panel_pid"
wait_for 150 sh -c "! xdotool search --name '^LXQt Panel\$'" || fail "the panel did not end"

step "the statusnotifier plugin"
panel_says() { /usr/bin/python3 "$here/sni_panel.py" "$@"; }
start_panel statusnotifier ""
wait_for 300 panel_says items || fail "the panel's watcher did not start"
start_app sni
minimise
wait_for 150 withdrawn || fail "minimising did not hide the window into the panel"
wait_for 150 sh -c "[ -n \"\$(/usr/bin/python3 '$here/sni_panel.py' items)\" ]" ||
    fail "no item registered with the panel's watcher"
for ((i = 0; i < 50; i++)); do withdrawn || fail "the window came back from the panel that shows its item"; sleep 0.1; done
# This watcher names an item by its service and path.
item=$(panel_says items | tail -n1)
panel_says activate "${item%%/*}"
wait_for 150 shown || fail "Activate did not bring the window back"
end_app

echo "1 passed, 0 failed"
