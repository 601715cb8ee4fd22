#!/usr/bin/env bash
# The real program's tray icon on a real X server (Xvfb) with a window manager:
#  1. in an X11 system tray (trayer): minimising hides the window and embeds the icon, a left
#     click brings the window back and takes the icon away, so does a double click, which
#     leaves the window active, while a second start of the program shows its box and leaves
#     the window in the tray; the right-click menu's Sync syncs against a loopback server, minimising after
#     it leaves one icon, the menu's Close ends the program; when the tray quits while the
#     window is hidden in it, the window comes back; a tray that starts after the program is
#     used; a tray that takes the icon and never shows it (unmapped, one pixel square, or inside
#     a window declared fully transparent) gives the window back, and minimising then leaves it
#     minimised on the task bar;
#  2. as a StatusNotifierItem with a stand-in watcher on a private session bus, an X11 tray
#     running beside it unused, the watcher started after the program and before it: the item
#     registers with the caption as its tooltip, Activate brings the window back, the exported
#     menu's Sync syncs; when the watcher goes away while the window is hidden, it comes back;
#     so it does when the panel quits and its watcher stays, still saying that a panel is
#     there, and minimising then leaves it minimised until a panel registers again;
#  3. with no notification area at all: minimising leaves the window minimised and managed.
# Screenshots go to the artefacts folder.
# usage: tray_e2e.sh BINARY ARTEFACT_DIR UNSHOWN_TRAY
set -euo pipefail
binary=$1
artefacts=$2
unshown_tray=$3
here=$(cd "$(dirname "$0")" && pwd)

step() { echo "-- $*"; }
failure_details() {
    for out in "$work"/*/out; do [ -f "$out" ] && { echo "$out:"; cat "$out"; } >&2; done
    if [ -n "${window:-}" ]; then
        {
            echo "window $window:"
            xwininfo -id "$window" | grep -E 'Map State|geometry|Absolute' || true
            xprop -id "$window" WM_STATE _NET_WM_STATE WM_HINTS _NET_WM_PID || true
            window_manager_report
        } >&2
    fi
}
source "$here/x_desktop.sh"
begin_x_test tray
shot() { sleep 0.3; import -window root "$artefacts/$1.png"; }

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop

start_daytime_server

# --- the program and its window ---------------------------------------------------------
install_window_part "$work"
app_pid=
window=
log=
start_app() { # name
    mkdir "$work/$1"
    cp "$binary" "$work/$1/quellmoor"
    log=$work/$1/log.dat
    "$work/$1/quellmoor" --dry-run --server "127.0.0.1:$port" >"$work/$1/out" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    # This copy's own window: the last copy's may not be gone from the server yet.
    wait_for 300 xdotool search --all --pid "$app_pid" --name '^Quellmoor v3\.7$' ||
        fail "the window did not appear"
    window=$(xdotool search --all --pid "$app_pid" --name '^Quellmoor v3\.7$' | head -n1)
    wait_for 150 shown || fail "the window is not shown"
    sleep 0.3
}
shown() { xwininfo -id "$window" | grep -q IsViewable; }
hidden() { xwininfo -id "$window" | grep -q IsUnMapped; }
# Minimised by the window manager: still managed, iconic.
iconic() { xprop -id "$window" WM_STATE | grep -q 'window state: Iconic'; }
# Hidden by the program itself, not only minimised by the window manager.
withdrawn() { hidden && ! iconic; }
# The window stays hidden past the moment (3 s) in which the program looks whether its icon is
# seen.
stays_hidden() {
    local i
    for ((i = 0; i < 50; i++)); do withdrawn || return 1; sleep 0.1; done
}
on_task_bar() {
    xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$window")" &&
        ! xprop -id "$window" _NET_WM_STATE | grep -q SKIP_TASKBAR
}
# A process that has ended, even one not yet reaped.
ended() { [ ! -e "/proc/$1/stat" ] || [ "$(awk '{print $3}' "/proc/$1/stat")" = Z ]; }
minimise() { xdotool windowminimize --sync "$window"; }
# The window has the focus.
active() { [ "$(($(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')))" = "$window" ]; }
synced_entries() { grep -c "Query Complete with" "$log" 2>/dev/null || true; }
# The program ended, and without an error.
ended_well() {
    wait_for 150 ended "$app_pid" || fail "$1 did not end the program"
    wait "$app_pid" || fail "the program ended with status $? after $1"
}
end_from_file_menu() {
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+f x
    ended_well "File > Exit"
}

# --- 1. an X11 system tray ----------------------------------------------------------------
step "X11 system tray"
start_tray_host
# Opens the tray menu with a right click and picks an item by keys (Down from the top, Up
# from the bottom), as the menu has no access keys.
pick_from_tray_menu() { # keys...
    click_icon 3
    wait_for 150 menu_open || fail "the tray menu did not open"
    shot tray-menu
    xdotool key "$@"
}

start_app xembed
shot window
[ "$(tray_icons)" = 0 ] || fail "an icon before minimising"
minimise
wait_for 150 hidden || fail "minimising did not hide the window"
wait_for 150 icon_in_tray || fail "no icon in the tray after minimising"
xprop -id "$window" WM_STATE | grep -q Iconic && fail "the hidden window is still iconic"
stays_hidden || fail "the window came back from a tray that shows its icon"
shot in-tray
xwininfo -id "$panel" -tree

step "a left click on the icon brings the window back"
click_icon 1
wait_for 150 shown || fail "the left click did not bring the window back"
wait_for 150 no_icon_in_tray || fail "the icon stayed after the left click"

step "a double click on the icon brings the window back, with the focus"
minimise
wait_for 150 icon_in_tray || fail "no icon after minimising again"
click_icon --repeat 2 --delay 80 1
wait_for 150 shown || fail "the double click did not bring the window back"
wait_for 150 no_icon_in_tray || fail "the icon stayed after the double click"
sleep 0.5
active || fail "the window the double click brought back is not active: $(xprop -root _NET_ACTIVE_WINDOW)"

step "a second start leaves the window in the tray"
minimise
wait_for 150 hidden || fail "minimising did not hide the window"
wait_for 150 icon_in_tray || fail "no icon after minimising again"
"$work/xembed/quellmoor" --dry-run >"$work/xembed/second.out" 2>&1 &
second=$!
pids+=($second)
wait_for 300 xdotool search --onlyvisible --pid "$second" --name '^Quellmoor$' ||
    fail "the second start showed no already-running box"
box=$(xdotool search --onlyvisible --pid "$second" --name '^Quellmoor$' | head -n1)
shot already-running
hidden || fail "the window came up before the box was dismissed"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
wait_for 150 ended "$second" || fail "the second start did not end"
wait "$second" || fail "the second start ended with status $?"
# The running instance is told nothing: there is nothing it could be reached by, and a while
# after the second start has ended its window is still in the tray.
[ -z "$(find "$XDG_RUNTIME_DIR" -type s -name 'quellmoor*')" ] ||
    fail "the running instance listens on a socket"
sleep 0.5
hidden || fail "the second start brought the window back"
icon_in_tray || fail "the icon went away with the second start"
click_icon 1
wait_for 150 shown || fail "the left click after the second start did not bring the window back"

step "the tray menu's Sync"
minimise
wait_for 150 icon_in_tray || fail "no icon after the second minimise"
pick_from_tray_menu Down Down Return # Open, Sync
wait_for 300 sh -c "grep -q 'Query Complete with' '$log'" || fail "the tray Sync wrote no log entry"
wait_for 150 shown || fail "the tray Sync did not show the window"
icon_in_tray || fail "the icon went away with the tray Sync"
shot after-tray-sync
line2=$(sed -n 2p "$log" | tr -d '\r')
[[ $line2 =~ ^"    Query Complete with "[2-4]" seconds time difference"$ ]] || fail "log line: $line2"

step "minimising after the tray Sync leaves one icon"
minimise
wait_for 150 hidden || fail "minimising with the icon shown did not hide the window"
sleep 0.5
[ "$(tray_icons)" = 1 ] || fail "$(tray_icons) icons after minimising with the icon shown"

step "the tray menu's Close"
pick_from_tray_menu Up Return # Close, the last item
ended_well "the tray menu's Close"
wait_for 150 no_icon_in_tray || fail "the icon stayed after Close"

step "the tray quits while the window is hidden in it"
start_app xembed-gone
minimise
wait_for 150 icon_in_tray || fail "no icon in the tray"
kill "$trayer_pid"
wait_for 150 shown || fail "the window stayed hidden after the tray went away"
minimise
wait_for 150 iconic || fail "without a tray, minimising did not leave the window minimised"
shown && fail "the minimised window is still viewable"
xdotool windowactivate --sync "$window"
wait_for 150 shown || fail "the minimised window could not be brought back"
end_from_file_menu

step "an X11 tray that starts after the program"
start_app xembed-late
start_tray_host trayer-late
minimise
wait_for 150 hidden || fail "minimising did not hide the window into the tray that came later"
wait_for 150 icon_in_tray || fail "no icon in the tray that came later"
click_icon 1
wait_for 150 shown || fail "the left click did not bring the window back"
end_from_file_menu
kill "$trayer_pid"
wait_for 150 sh -c "! xdotool search --name '^panel\$'" || fail "trayer did not end"

for mode in unmapped tiny transparent; do
    step "a tray that takes the icon and never shows it ($mode)"
    "$unshown_tray" "$mode" >"$work/unshown-$mode.log" 2>&1 &
    unshown_pid=$!
    pids+=($unshown_pid)
    wait_for 300 grep -q ready "$work/unshown-$mode.log" || fail "the stand-in tray did not start"
    start_app "xembed-unshown-$mode"
    minimise
    wait_for 150 withdrawn || fail "minimising did not hide the window"
    wait_for 150 grep -q docked "$work/unshown-$mode.log" || fail "the icon was not docked"
    wait_for 150 shown || fail "the window stayed hidden behind an icon that is not shown"
    on_task_bar || fail "the window came back without its task-bar entry"
    minimise
    wait_for 150 iconic || fail "minimising again did not leave the window minimised"
    sleep 0.5
    iconic || fail "the window did not stay minimised on the task bar"
    on_task_bar || fail "the minimised window is not on the task bar"
    xdotool windowactivate --sync "$window"
    wait_for 150 shown || fail "the minimised window could not be brought back"
    end_from_file_menu
    kill "$unshown_pid"
done

# --- 2. a StatusNotifierItem panel ----------------------------------------------------------
step "StatusNotifierItem"
sed "s|@SOCKET@|$work/session-bus|" >"$work/session.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/session.conf" --nofork --nopidfile >"$work/bus.log" 2>&1 &
pids+=($!)
wait_for 300 test -S "$work/session-bus" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session-bus
panel_says() { /usr/bin/python3 "$here/sni_panel.py" "$@"; }
# The watcher's latest item is another one than $1.
new_item() { [ "$(panel_says items | tail -n1)" != "$1" ]; }

step "a watcher that starts after the program"
start_app sni-late
/usr/bin/python3 -m dbusmock --template "$here/sni_watcher.py" >"$work/watcher.log" 2>&1 &
watcher_pid=$!
pids+=($watcher_pid)
wait_for 300 panel_says items || fail "the watcher did not start"
# An X11 system tray as well: the program shows itself to the watcher, and only that counts.
start_tray_host trayer2
minimise
wait_for 150 hidden || fail "minimising did not hide the window"
wait_for 150 new_item "" || fail "no item registered with the watcher that came later"
no_icon_in_tray || fail "the item went into the X11 tray instead of to the watcher"
item=$(panel_says items | tail -n1)
panel_says activate "$item"
wait_for 150 shown || fail "Activate did not bring the window back"
end_from_file_menu

step "a watcher that started before the program"
start_app sni
caption=$(xdotool getwindowname "$window")
minimise
wait_for 150 hidden || fail "minimising did not hide the window"
wait_for 150 new_item "$item" || fail "no item registered with the watcher"
# A watcher that is its own panel has no host names on the bus: its word is taken.
stays_hidden || fail "the window came back from a watcher with no host names"
item=$(panel_says items | tail -n1)
tooltip=$(panel_says tooltip "$item")
echo "item $item, tooltip '$tooltip'"
no_icon_in_tray || fail "the item was put into the X11 tray too"
[ "$tooltip" = "$caption" ] || fail "the tooltip '$tooltip' is not the caption '$caption'"

step "Activate brings the window back"
panel_says activate "$item"
wait_for 150 shown || fail "Activate did not bring the window back"
wait_for 150 sh -c "! /usr/bin/python3 '$here/sni_panel.py' present '$item'" ||
    fail "the item stayed after Activate"

step "the exported menu's Sync"
minimise
wait_for 150 hidden || fail "the second minimise did not hide the window"
wait_for 150 sh -c "[ \"\$(/usr/bin/python3 '$here/sni_panel.py' items | tail -n1)\" != '$item' ]" ||
    fail "no new item for the second minimise"
item=$(panel_says items | tail -n1)
panel_says click "$item" Sync
wait_for 300 sh -c "grep -q 'Query Complete with' '$log'" || fail "the menu's Sync wrote no log entry"
wait_for 150 shown || fail "the menu's Sync did not show the window"
panel_says present "$item" || fail "the item went away with the menu's Sync"

step "the watcher goes away while the window is hidden"
minimise
wait_for 150 withdrawn || fail "minimising did not hide the window"
kill "$watcher_pid"
wait_for 150 shown || fail "the window stayed hidden after the watcher went away"
end_from_file_menu

# A panel apart from its watcher, which outlives it.
start_host() {
    /usr/bin/python3 "$here/sni_host.py" >"$work/host.log" 2>&1 &
    host_pid=$!
    pids+=($host_pid)
    wait_for 300 grep -q ready "$work/host.log" || fail "the stand-in panel did not start"
}
step "the panel quits while its watcher stays"
/usr/bin/python3 -m dbusmock --template "$here/sni_watcher.py" >"$work/watcher2.log" 2>&1 &
watcher_pid=$!
pids+=($watcher_pid)
wait_for 300 panel_says items || fail "the watcher did not start again"
start_host
start_app sni-host-gone
minimise
wait_for 150 withdrawn || fail "minimising did not hide the window"
wait_for 150 new_item "" || fail "no item registered with the watcher"
stays_hidden || fail "the window came back while the panel runs"
kill "$host_pid"
wait_for 150 shown || fail "the window stayed hidden after the panel went away"
minimise
wait_for 150 iconic || fail "with the panel gone, minimising did not leave the window minimised"
sleep 0.5
iconic || fail "with the panel gone, the window did not stay minimised"

step "a panel that registers with the staying watcher is used"
start_host
# The program hears of the panel from the bus a moment after the panel has registered; a
# minimise before that leaves the window minimised, as it should, so until the window goes
# into the panel it is brought back and minimised again.
into_panel() {
    withdrawn && return 0
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || return 1
    wait_for 150 shown || return 1
    minimise
    sleep 0.5
    withdrawn
}
wait_for 150 into_panel || fail "minimising did not hide the window into the panel that came back"
item=$(panel_says items | tail -n1)
panel_says activate "$item"
wait_for 150 shown || fail "Activate did not bring the window back"
end_from_file_menu
kill "$host_pid" "$watcher_pid"
export DBUS_SESSION_BUS_ADDRESS=disabled:
kill "$trayer_pid"
wait_for 150 sh -c "! xdotool search --name '^panel\$'" || fail "trayer did not end"

# --- 3. no notification area ----------------------------------------------------------------
step "no notification area"
start_app none
minimise
wait_for 150 iconic || fail "minimising did not minimise the window"
sleep 0.5
iconic || fail "the window did not stay minimised"
on_task_bar || fail "the minimised window is not on the task bar"
shot no-tray-minimised
xdotool windowactivate --sync "$window"
wait_for 150 shown || fail "the minimised window could not be brought back"
end_from_file_menu

echo "1 passed, 0 failed"
