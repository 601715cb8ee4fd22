#!/usr/bin/env bash
# Builds the Win32 window's stand-in program and the test driver for Windows, and works the
# real window under Wine on a desktop of its own (Xvfb, openbox, trayer), in a Wine prefix of
# its own: the caption, the five fields, the Sync button, the menus and their check marks, the
# tray icon in trayer and the way back, the About window, and the end through Quit. What the
# window reports of its events must come in the order the steps caused them. On a failure the
# screen is kept as a picture in ARTIFACTS and its path printed. Wine sets this machine's clock
# for a program that asks while it holds the right to, so every process here runs without that
# right, and the run stops before starting any when it cannot drop it. Exits 77 (skipped) when
# a tool is missing, unless QUELLMOOR_WINDOWS_TESTS_REQUIRED is 1: there that is a failure.
# usage: run_windows_window_tests.sh SOURCE_DIR WINDOWS_BUILD_DIR ARTIFACTS SECONDS
set -uo pipefail
source_dir=$1
build=$2
artifacts=$3
budget=$4
# shellcheck source=wine_runner.sh
. "$(dirname "$0")/wine_runner.sh"
start_deadline "$budget"
require_tools Xvfb openbox trayer xwininfo xprop xdotool /usr/bin/import
drop_the_right_to_set_the_clock
build_for_windows "$source_dir" "$build" "the window's programs"
check_exe=$build/tests/windows/window-check/quellmoor-window-check.exe
seams_exe=$build/tests/windows/window-check/tst_win32window.exe
driver_exe=$build/tests/windows/driver/quellmoor-win32-driver.exe
for program in "$check_exe" "$seams_exe" "$driver_exe"; do
    [ -f "$program" ] || { echo "the Windows build made no $program"; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quellmoor-winwindow.XXXXXX")
mkdir -p "$scratch/runtime" "$scratch/home" "$artifacts"
chmod 700 "$scratch/runtime"
pids=()
wine_env=(env HOME="$scratch/home" WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d" XDG_RUNTIME_DIR="$scratch/runtime"
    DBUS_SESSION_BUS_ADDRESS=disabled:)
finish() {
    [ -z "${DISPLAY:-}" ] ||
        timeout -k 5 30 "${guard[@]}" "${wine_env[@]}" "$wineserver" -k >/dev/null 2>&1
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' INT TERM

failures=0
shots=0
fail() { # what
    echo "FAIL: $1"
    failures=$((failures + 1))
    shots=$((shots + 1))
    local shot=$artifacts/failure-$shots.png
    if [ -n "${DISPLAY:-}" ] && { /usr/bin/import -display "$DISPLAY" -window root "$shot" ||
        xwd -root -display "$DISPLAY" -out "${shot%.png}.xwd"; } >/dev/null 2>&1; then
        [ -f "$shot" ] || shot=${shot%.png}.xwd
        echo "    the screen then: $shot"
    fi
}
# Looks again and again until the command succeeds or the seconds are up.
wait_until() { # seconds command...
    local until=$((SECONDS + $(seconds_for "$1")))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.2
    done
}

# The desktop: a screen, a window manager that minimises, a notification area.
rm -f "$artifacts"/failure-*
exec 3>"$scratch/display"
"${guard[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_until 60 test -s "$scratch/display" || { echo "Xvfb did not start"; cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n1 "$scratch/display")
sed '/debian-menu.xml/d' /etc/xdg/openbox/rc.xml >"$scratch/rc.xml"
"${guard[@]}" openbox --config-file "$scratch/rc.xml" >"$scratch/openbox.log" 2>&1 &
pids+=($!)
wait_until 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { fail "openbox did not take the screen"; exit 1; }
"${guard[@]}" trayer --edge top --align right --widthtype request --height 32 \
    --SetDockType true >"$scratch/trayer.log" 2>&1 &
pids+=($!)
panel_tree() { xwininfo -root -tree 2>/dev/null | sed -n '/"panel": ("panel" "trayer")/,/^        0x/p'; }
wait_until 60 sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' ||
    { fail "trayer showed no panel"; exit 1; }

if ! timeout -k 10 "$(seconds_for 300)" "${guard[@]}" "${wine_env[@]}" "$wine" wineboot --init \
    >"$scratch/wineboot.out" 2>&1; then
    echo "the Wine prefix could not be made:"
    cat "$scratch/wineboot.out"
    exit 1
fi

driver() { # command arguments...
    timeout -k 10 "$(seconds_for 120)" "${guard[@]}" "${wine_env[@]}" "$wine" "$driver_exe" "$@" \
        2>"$scratch/driver.err"
}
# The driver's answer must be these lines, exactly.
expect() { # what expected command arguments...
    local what=$1 expected=$2 got
    shift 2
    got=$(driver "$@") || { fail "$what: the driver failed: $(cat "$scratch/driver.err")"; return; }
    got=$(tr -d '\r' <<<"$got")
    [ "$got" = "$expected" ] && { echo "PASS: $what"; return; }
    fail "$what"
    diff <(echo "$expected") <(echo "$got") | sed 's/^/    /'
}
act() { # what command arguments...
    local what=$1
    shift
    driver "$@" >/dev/null || fail "$what: the driver failed: $(cat "$scratch/driver.err")"
}
icon_in_tray() { panel_tree | grep -q '"explorer.exe" "explorer.exe"'; }
icon_gone() { ! icon_in_tray; }
# The pictures Wine gives the window manager for a window: the icons the window set, as
# window_icons.awk describes them.
icons_of() { # X window
    xprop -id "$1" -notype 32c _NET_WM_ICON | tr -d ' ' | awk -f "$(dirname "$0")/window_icons.awk"
}
# The windows the window manager shows under the program's caption.
x_windows_named_caption() { xdotool search --all --onlyvisible --name '^Quellmoor v3\.7$'; }
# A child that has ended stays a zombie until it is waited for.
check_ended() {
    local state
    state=$(cut -d' ' -f3 "/proc/$check_pid/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}
T=$'\t'

# The window through its seams, in its own process first: doctest's verdict must say success.
echo "== tst_win32window.exe under Wine"
timeout -k 10 "$(seconds_for 300)" "${guard[@]}" "${wine_env[@]}" "$wine" "$seams_exe" \
    --no-colors=true >"$scratch/seams.out" 2>&1
seams_status=$?
tr -d '\r' <"$scratch/seams.out"
if [ "$seams_status" -eq 0 ] && grep -q '^\[doctest\] Status: SUCCESS!' "$scratch/seams.out"; then
    echo "PASS: the window through its seams"
else
    fail "the window through its seams (exit $seams_status)"
fi

"${guard[@]}" "${wine_env[@]}" "$wine" "$check_exe" >"$scratch/check.out" 2>"$scratch/check.err" &
check_pid=$!
pids+=($check_pid)

expect "the caption, the window shown" "caption${T}Quellmoor v3.7
state${T}visible normal" window 60
expect "the frames', labels' and buttons' texts" "fraTime${T}System Time
lblTime${T}10:15:30
cmdQuit${T}Quit
cmdSync${T}Sync
fraStatus${T}Status
lblStatus${T}Sync Complete
fraDifference${T}Time Difference
lblDifference${T}3 seconds
frmLastUpdated${T}Last Updated
lblLastUpdated${T}Thursday March 07 10:15:30 AM
fraTimeZone${T}System Time Zone
lblTimeZone${T}Greenwich Standard Time" controls
geometry_at_96="dpi${T}96
client${T}326x144
fraTime${T}8,48 145x33
lblTime${T}16,64 129x17
cmdQuit${T}184,112 121x17
cmdSync${T}184,88 121x17
fraStatus${T}168,40 153x33
lblStatus${T}176,56 137x17
fraDifference${T}168,0 153x33
lblDifference${T}176,16 137x17
frmLastUpdated${T}8,88 145x49
lblLastUpdated${T}16,104 129x33
fraTimeZone${T}8,0 145x41
lblTimeZone${T}16,16 129x25"
expect "the layout's twips in pixels at 96 dpi" "$geometry_at_96" geometry
main_x_window=$(x_windows_named_caption | head -n1)
main_icons=$(icons_of "$main_x_window")
icons_at_96="icon 32x32 corners transparent hub dark dial grey
icon 16x16 corners transparent hub dark dial grey"
[ "$main_icons" = "$icons_at_96" ] && echo "PASS: the window's icons, the clock at 32 and 16 pixels" ||
    { fail "the window's icons"; diff <(echo "$icons_at_96") <(echo "$main_icons") | sed 's/^/    /'; }
expect "the menus, their access keys and the one check mark" "File${T}&File${T}unchecked
File/Open Log${T}&Open Log${T}unchecked
File/History...${T}&History...${T}unchecked
File/-
File/Exit${T}E&xit${T}unchecked
Tools${T}&Tools${T}unchecked
Tools/Auto-Update${T}Auto-Update${T}unchecked
Tools/Auto-Update/1 Hour${T}1 Hour${T}unchecked
Tools/Auto-Update/2 Hours${T}2 Hours${T}unchecked
Tools/Logging${T}Logging${T}checked
Tools/Precise Sync${T}&Precise Sync${T}unchecked
Help${T}&Help${T}unchecked
Help/About${T}&About${T}unchecked
Popup/Open${T}Open${T}unchecked
Popup/-
Popup/Sync${T}Sync${T}unchecked
Popup/Auto-Update${T}Auto-Update${T}unchecked
Popup/Auto-Update/1 Hour${T}1 Hour${T}unchecked
Popup/Auto-Update/2 Hours${T}2 Hours${T}unchecked
Popup/-
Popup/Close${T}Close${T}unchecked" menus

# The keyboard, as the user has it: Tab between the two buttons alone, Enter presses the
# focused one, Alt and a menu's letter open it, an item's letter chooses it.
[ -n "$main_x_window" ] && xdotool windowactivate --sync "$main_x_window" ||
    fail "the window manager cannot give the window the focus"
expect "Sync focused when the window opens" "focus${T}cmdSync" wait-focus cmdSync 30
xdotool key Tab
expect "Tab: Quit" "focus${T}cmdQuit" wait-focus cmdQuit 30
xdotool key Tab
expect "Tab again: Sync, the frames and labels skipped" "focus${T}cmdSync" wait-focus cmdSync 30
xdotool key Return
expect "Enter pressed Sync" "cmdSync${T}Cancel" wait-text cmdSync Cancel 30
xdotool key alt+t
expect "Alt+T opens the Tools menu" "pop-up menu up" wait-pop-up-menu 30
xdotool key Escape Escape
expect "Esc closes it" "pop-up menu gone" wait-no-pop-up-menu 30
xdotool key alt+h
expect "Alt+H opens the Help menu" "pop-up menu up" wait-pop-up-menu 30
xdotool key a
if driver about 30 | tr -d '\r' | grep -qx "caption${T}Quellmoor v3.7"; then
    echo "PASS: A opens the About window"
else
    fail "A opened no About window"
fi
xdotool key Return
expect "Enter closes the About window" "about gone" about-close wait 30

act "press Sync" click cmdSync
expect "Sync's caption set through the seam" "cmdSync${T}Sync" wait-text cmdSync Sync 30

# Each mark is set by the program on the report of the click, never by the menu itself.
marks=(
    "Tools/Logging|Tools/Logging|0"
    "Tools/Logging|Tools/Logging|1"
    "Tools/Auto-Update/1 Hour|Popup/Auto-Update/1 Hour|1"
    "Popup/Auto-Update/2 Hours|Tools/Auto-Update/2 Hours|1"
    "Popup/Auto-Update/2 Hours|Popup/Auto-Update/2 Hours|0"
)
for row in "${marks[@]}"; do
    IFS='|' read -r item shows mark <<<"$row"
    act "choose $item" choose "$item"
    word=unchecked
    [ "$mark" = 0 ] || word=checked
    expect "after $item, $shows $word" "$shows${T}$word" wait-check "$shows" "$mark" 30
done
expect "the one hour left unchecked by two hours" "Tools/Auto-Update/1 Hour${T}unchecked" \
    wait-check "Tools/Auto-Update/1 Hour" 0 30

act "minimise from the title bar's button" minimise
expect "minimised into the tray: the window hidden" "state${T}hidden minimised" wait-state hidden 30
wait_until 60 icon_in_tray && echo "PASS: the icon embedded in trayer" ||
    { fail "no icon in trayer's panel"; panel_tree | sed 's/^/    /'; }
expect "one icon in the notification area" "tray icons${T}1" tray-icons
act "release the right button on the icon" tray-press right
expect "the tray menu up" "pop-up menu up" wait-tray-menu 30
expect "the tray menu closed by Esc" "pop-up menu gone" close-tray-menu 30
expect "still in the tray after the menu" "state${T}hidden minimised" state
act "press the left button on the icon" tray-press left
expect "back from the tray, in the normal state" "state${T}visible normal" wait-state visible 30
wait_until 60 icon_gone && echo "PASS: the icon gone from trayer" ||
    { fail "the icon stayed in trayer's panel"; panel_tree | sed 's/^/    /'; }
expect "no icon in the notification area" "tray icons${T}0" tray-icons

# Minimised by the window manager this time, as the user's click on its button does.
if [ -n "$main_x_window" ] && xdotool windowminimize "$main_x_window"; then
    expect "minimised by the window manager: in the tray" "state${T}hidden minimised" \
        wait-state hidden 30
else
    fail "the window manager has no window named Quellmoor v3.7"
fi
wait_until 60 icon_in_tray && echo "PASS: the icon back in trayer" ||
    { fail "no icon in trayer's panel"; panel_tree | sed 's/^/    /'; }
act "the tray menu's Open" choose "Popup/Open"
expect "back from the tray by Open" "state${T}visible normal" wait-state visible 30
wait_until 60 icon_gone && echo "PASS: the icon gone again" ||
    { fail "the icon stayed in trayer's panel"; panel_tree | sed 's/^/    /'; }

act "File > Open Log" choose "File/Open Log"
expect "an untitled message box carries the application's title, over the blocked window" \
    "caption${T}Quellmoor
Button${T}OK
Static${T}This file does not exist
main window enabled${T}no" dialog 30
expect "the message box closed by OK" "dialog gone" dialog-close 30

about_texts="caption${T}Quellmoor v3.7
Frame1${T}information...
Label1${T}Quellmoor v3.7
Label3${T}Using all new API controls with the Microsoft Winsock control, this program allows for the syncing of system clocks with no other effort than pressing a simple button.  Please test for bugs and report to quellmoor@example.org    Enjoy!
cmdOK${T}OK
main window enabled${T}no"
for how in ok enter escape closebox; do
    act "Help > About" choose "Help/About"
    expect "the About window's texts, main window blocked" "$about_texts" about 30
    caption_windows=$(x_windows_named_caption)
    if [ "$(grep -c . <<<"$caption_windows")" -eq 2 ] && grep -qx "$main_x_window" <<<"$caption_windows"; then
        about_x_window=$(grep -vx "$main_x_window" <<<"$caption_windows")
        [ "$(xprop -id "$about_x_window" -notype 32c _NET_WM_ICON)" = \
            "$(xprop -id "$main_x_window" -notype 32c _NET_WM_ICON)" ] &&
            echo "PASS: the About window's icon is the main window's" ||
            fail "the About window's icon is not the main window's"
    else
        fail "the window manager shows no About window beside the main one"
    fi
    expect "the About window closed by $how" "about gone" about-close "$how" 30
done

history_texts="caption${T}Quellmoor History
chart${T}Chart of 4 syncs from 2026-03-02 08:00 to 2026-03-02 13:00 UTC. Largest offsets: highest +1.500 s at 2026-03-02 08:00, lowest -0.250 s at 2026-03-02 13:00. 1 failed, marked with crosses.
drift${T}Drift: the clock gains 1.200 s a day (13.89 ppm), within 0.576 s a day; fitted from 2 syncs.
details${T}4 syncs from 2026-03-02 08:00 to 2026-03-02 13:00 UTC: 3 read the time, 2 set the clock, 1 failed.\\nRead from C:\\users\\quellmoor\\history.jsonl
beside the main window${T}yes
on the screen${T}yes
main window enabled${T}yes"
for how in escape closebox; do
    act "File > History..." choose "File/History..."
    expect "the History window's texts, beside the main window, which stays enabled" \
        "$history_texts" history 30
    expect "the History window closed by $how" "history gone" history-close "$how" 30
done

act "press Quit" click cmdQuit
expect "Quit ends the window" "gone" wait-gone 30
if wait_until 60 check_ended; then
    wait "$check_pid"
    check_status=$?
    [ "$check_status" -eq 0 ] && echo "PASS: the window's program ended, status 0" ||
        fail "the window's program ended with status $check_status"
else
    fail "the window's program did not end"
fi

expected_events="shown
clicked cmdSync
chose mnuAbout
about closed
clicked cmdSync
chose mnuLog
chose mnuLog
chose mnu1Hour
chose mnuHour2
chose mnuHour2
minimised
in the tray
tray MenuRequested
tray Primary
restored
minimised
in the tray
chose mnuOpen
restored
chose mnuOpenLog
message box closed
chose mnuAbout
about closed
chose mnuAbout
about closed
chose mnuAbout
about closed
chose mnuAbout
about closed
chose mnuHistory
history shown
history closed
chose mnuHistory
history shown
history closed
clicked cmdQuit
closing
ended"
events=$(tr -d '\r' <"$scratch/check.out")
if [ "$events" = "$expected_events" ]; then
    echo "PASS: the window reported each event once, in order"
else
    fail "the window's events"
    diff <(echo "$expected_events") <(echo "$events") | sed 's/^/    /'
    sed 's/^/    stderr: /' "$scratch/check.err" | tail -20
fi

# Once more at 144 dpi, the display's resolution as Windows is told it, ended by File > Exit.
if timeout -k 10 "$(seconds_for 120)" "${guard[@]}" "${wine_env[@]}" "$wine" reg add \
    'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >"$scratch/reg.out" 2>&1 &&
    timeout -k 10 "$(seconds_for 120)" "${guard[@]}" "${wine_env[@]}" "$wineserver" -w; then
    "${guard[@]}" "${wine_env[@]}" "$wine" "$check_exe" >"$scratch/check.out" 2>"$scratch/check.err" &
    check_pid=$!
    pids+=($check_pid)
    expect "the window again, at 144 dpi" "caption${T}Quellmoor v3.7
state${T}visible normal" window 60
    expect "the layout's twips in pixels at 144 dpi" "dpi${T}144
client${T}489x216
fraTime${T}12,72 218x50
lblTime${T}24,96 194x26
cmdQuit${T}276,168 182x26
cmdSync${T}276,132 182x26
fraStatus${T}252,60 230x50
lblStatus${T}264,84 206x26
fraDifference${T}252,0 230x50
lblDifference${T}264,24 206x26
frmLastUpdated${T}12,132 218x74
lblLastUpdated${T}24,156 194x50
fraTimeZone${T}12,0 218x62
lblTimeZone${T}24,24 194x38" geometry
    main_x_window=$(x_windows_named_caption | head -n1)
    main_icons=$(icons_of "$main_x_window")
    icons_at_144="icon 48x48 corners transparent hub dark dial grey
icon 24x24 corners transparent hub dark dial grey"
    [ "$main_icons" = "$icons_at_144" ] && echo "PASS: the icons drawn at 48 and 24 pixels" || {
        fail "the window's icons at 144 dpi"
        diff <(echo "$icons_at_144") <(echo "$main_icons") | sed 's/^/    /'
    }
    act "File > Exit" choose "File/Exit"
    expect "Exit ends the window" "gone" wait-gone 30
    if wait_until 60 check_ended; then
        wait "$check_pid"
        check_status=$?
        [ "$check_status" -eq 0 ] || fail "the window's program ended with status $check_status"
    else
        fail "the window's program did not end"
    fi
    events=$(tr -d '\r' <"$scratch/check.out")
    expected_events="shown
chose mnuExit
closing
ended"
    [ "$events" = "$expected_events" ] && echo "PASS: Exit's events, in order" || {
        fail "the window's events at 144 dpi"
        diff <(echo "$expected_events") <(echo "$events") | sed 's/^/    /'
    }
else
    fail "the resolution could not be set to 144 dpi: $(cat "$scratch/reg.out")"
fi

echo "== the Win32 window under Wine: $failures failed"
[ "$failures" -eq 0 ]
