# Shared by the X tests, sourced once they have set $artefacts (where pictures of failures go).

# Opens a test named $1: a scratch folder $work, the array $pids that the clean-up ends (the
# newest first), and fail(), which says why, keeps a picture of the screen beside the other
# artefacts and ends the test. A test may define before_cleanup, run first at the end, and
# failure_details, run when it fails.
begin_x_test() {
    x_test_name=$1
    mkdir -p "$artefacts"
    rm -f "$artefacts/$x_test_name-failure.png"
    work=$(mktemp -d)
    pids=()
    trap end_x_test EXIT
    fail() {
        echo "FAIL: $*" >&2
        import -window root "$artefacts/$x_test_name-failure.png" 2>/dev/null || true
        if declare -F failure_details >/dev/null; then failure_details; fi
        exit 1
    }
}
end_x_test() {
    if declare -F before_cleanup >/dev/null; then before_cleanup; fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# Polls a command every tenth of a second, up to $1 times on an idle machine. Every wait here is
# for something that must come, so a loaded machine (a whole suite at once, a sanitizer build)
# gets four times as long before it counts as a failure; a wait that succeeds ends at once.
wait_for() {
    local i tries=$(($1 * ${QUELLMOOR_WAIT_SCALE:-4}))
    shift
    for ((i = 0; i < tries; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# A private X server with a window manager, in the C locale and UTC; sets DISPLAY.
start_x_desktop() {
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    export LANG=C TZ=UTC QT_QPA_PLATFORM=xcb
    unset LC_ALL WAYLAND_DISPLAY
    # The X server picks a free display number and tells it on a file descriptor.
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -nolisten unix-abstract \
        2>"$work/xvfb.log" &
    pids+=($!)
    exec 3>&-
    wait_for 300 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n1 "$work/display")
    grep -v debian-menu /etc/xdg/openbox/rc.xml >"$work/rc.xml"
    openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=($wm_pid)
    wait_for 300 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "no window manager"
    wait_for 20 window_manager_takes_windows || fail "the window manager manages no window"
}

# A session bus of the test's own, with the accessibility bus on it; sets
# DBUS_SESSION_BUS_ADDRESS.
start_accessibility_bus() {
    dbus-daemon --session --nofork --print-address=4 4>"$work/bus" 2>"$work/dbus.log" &
    pids+=($!)
    wait_for 300 test -s "$work/bus" || fail "no session bus"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
    /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$work/atspi.log" 2>&1 &
    pids+=($!)
    wait_for 300 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress || fail "no accessibility bus"
}

# The loopback Daytime server beside this file, $1 seconds ahead (3 unless told); sets port.
start_daytime_server() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/daytime_server.py" "$work/port" "${1:-3}" &
    pids+=($!)
    wait_for 300 test -s "$work/port" || fail "Daytime server did not start"
    port=$(cat "$work/port")
}

# A copy of the program in folder $1 finds its window part where an installed program would,
# relative to itself.
install_window_part() {
    [ -n "${QUELLMOOR_WINDOW_PART:-}" ] || return 0
    mkdir -p "$1/$QUELLMOOR_PRIVATE_LIBDIR"
    cp "$QUELLMOOR_WINDOW_PART" "$1/$QUELLMOOR_PRIVATE_LIBDIR/"
}

# A real X11 system tray (trayer) at the top right; sets trayer_pid and panel, the window the
# program's icon is embedded in. $1 names its log.
start_tray_host() {
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
        >"$work/${1:-trayer}.log" 2>&1 &
    trayer_pid=$!
    pids+=($trayer_pid)
    wait_for 300 xdotool search --name '^panel$' || fail "trayer did not start"
    panel=$(xdotool search --name '^panel$' | head -n1)
}
# The program's icons are the windows it embeds into the tray's panel.
tray_icons() { xwininfo -id "$panel" -tree | grep -c '"quellmoor"' || true; }
icon_in_tray() { [ "$(tray_icons)" = 1 ]; }
no_icon_in_tray() { [ "$(tray_icons)" = 0 ]; }
click_icon() { # xdotool click arguments: the button, and --repeat and --delay before it
    local icon geometry x y w h
    icon=$(xwininfo -id "$panel" -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "quellmoor".*/\1/p' | head -n1)
    [ -n "$icon" ] || fail "no icon to click"
    geometry=$(xwininfo -id "$icon")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
    w=$(sed -n 's/.*Width: *//p' <<<"$geometry")
    h=$(sed -n 's/.*Height: *//p' <<<"$geometry")
    xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click "$@"
}
# The tray menu: a pop-up of the program, taller than the icon.
menu_open() {
    local id
    for id in $(xwininfo -root -children |
        sed -n 's/^ *\(0x[0-9a-f]*\) "quellmoor": ("quellmoor" "quellmoor")  [0-9]*x\([0-9]*\)+.*/\1 \2/p' |
        awk '$2 > 60 {print $1}'); do
        xwininfo -id "$id" | grep -q IsViewable && return 0
    done
    return 1
}

# What the window manager is doing, for a failure's report: whether it runs, its state and
# where it waits, and the windows on the screen.
window_manager_report() {
    echo "window manager (pid ${wm_pid:-none}):"
    if [ -n "${wm_pid:-}" ] && [ -e "/proc/$wm_pid/stat" ]; then
        ps -o pid,stat,wchan:24,time,cmd -p "$wm_pid" || true
        timeout 20 gdb -p "$wm_pid" -batch -ex "thread apply all bt 15" 2>/dev/null |
            grep -E '^(#|Thread)' || true
    else
        echo "  it is not running"
    fi
    cat "$work/openbox.log" 2>/dev/null || true
    xwininfo -root -tree 2>/dev/null | head -n 40 || true
}

# Openbox shows that it has the screen (its check window) a moment before it handles windows: a
# window mapped in between is never managed and stays unmapped. A probe window is mapped afresh
# until the window manager has taken one (it gives it a WM_STATE), so that whatever the test
# maps after it is managed.
window_manager_takes_windows() {
    local probe id taken=1 j
    xev -name quellmoor-wm-probe >/dev/null 2>&1 &
    probe=$!
    for ((j = 0; j < 10; j++)); do
        id=$(xdotool search --name '^quellmoor-wm-probe$' 2>/dev/null | head -n1)
        if [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state'; then
            taken=0
            break
        fi
        sleep 0.1
    done
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
    return $taken
}
