#!/usr/bin/env bash
# The desktop finds the launcher of a running X11 window through the window's WM_CLASS: the
# class that the real program's main window carries on a real X server is the launcher's
# StartupWMClass, or the shell shows a generic icon for it.
# usage: wmclass_e2e.sh BINARY ARTEFACT_DIR DESKTOP_FILE
set -euo pipefail
binary=$1
artefacts=$2
desktop_file=$3
here=$(cd "$(dirname "$0")" && pwd)

failure_details() { window_manager_report >&2; }
source "$here/x_desktop.sh"
begin_x_test wmclass

startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
[ -n "$startup_class" ] || fail "$desktop_file has no StartupWMClass"

export DBUS_SESSION_BUS_ADDRESS=disabled: DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
start_x_desktop
start_daytime_server

# Named as the launcher's Exec line names it, in the installed layout.
mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
"$work/app/quellmoor" --dry-run --server "127.0.0.1:$port" >"$work/program.out" 2>&1 &
pids+=($!)
wait_for 300 xdotool search --onlyvisible --name '^Quellmoor v3\.7$' ||
    fail "the window did not appear"
window=$(xdotool search --onlyvisible --name '^Quellmoor v3\.7$' | head -n1)

# WM_CLASS(STRING) = "instance", "class"
wm_class=$(xprop -id "$window" WM_CLASS)
echo "$wm_class"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$wm_class")
[ -n "$class" ] || fail "the window has no WM_CLASS: $wm_class"
[ "$class" = "$startup_class" ] ||
    fail "the window's class is '$class', the launcher's StartupWMClass '$startup_class'"
echo "the window's class $class is the launcher's StartupWMClass"
