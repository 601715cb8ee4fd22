#!/usr/bin/env bash
# The real program with a real screen reader: Orca on Xvfb with a window manager, a private
# session bus with the accessibility bus, and speech-dispatcher speaking through a module of
# our own that writes each utterance to a file instead of a sound card. The window is driven
# with the keyboard alone, as a blind user drives it, and what Orca said is compared with what
# the window shows. Orca's debug log and the speech go to the artefacts folder on failure.
# usage: orca_e2e.sh BINARY ARTEFACT_DIR REPORT_ADDRESS
set -euo pipefail
binary=$1
artefacts=$2
address=$3
here=$(cd "$(dirname "$0")" && pwd)

failure_details() {
    cp "$work/speech.txt" "$artefacts/orca-speech.txt" 2>/dev/null || true
    cp "$work/orca.debug" "$artefacts/orca-debug.txt" 2>/dev/null || true
    echo "Orca said:" >&2
    cat "$work/speech.txt" >&2 || true
}
source "$here/x_desktop.sh"
begin_x_test orca
rm -f "$artefacts"/orca-*

export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus XDG_STATE_HOME=$work/state
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Orca and speech-dispatcher read their settings from here, never from the machine's user.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
start_x_desktop

start_accessibility_bus

# Speech: every utterance is appended to speech.txt as one line.
speech=$work/speech.txt
: >"$speech"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<EOF
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
AudioOutputMethod "libao"
EOF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/file.conf" <<EOF
GenericExecuteSynth "echo '\$DATA' >> $speech"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "file"
EOF
socket=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
# Started here, in the foreground of its own process, so that it ends by its process id.
speech-dispatcher --run-single --timeout 0 --config-dir "$XDG_CONFIG_HOME/speech-dispatcher" \
    --socket-path "$socket" --log-dir "$work/speechd-log" >"$work/speechd.out" 2>&1 &
pids+=($!)
wait_for 300 test -S "$socket" || fail "speech-dispatcher did not start"

start_daytime_server

mkdir "$work/app"
cp "$binary" "$work/app/quellmoor"
install_window_part "$work"
history=$work/app/history.jsonl
/usr/bin/python3 "$here/history_fixture.py" "$history"
"$work/app/quellmoor" --dry-run --server "127.0.0.1:$port" >"$work/app.out" 2>&1 &
app=$!
pids+=($app)
wait_for 300 xdotool search --name '^Quellmoor v3\.7$' || fail "the window did not appear"
window=$(xdotool search --name '^Quellmoor v3\.7$' | head -n1)

# Orca looks for another Orca on the whole machine and will not start beside one: in a PID
# namespace of its own it sees none, and it ends with this script's kill of unshare.
LANG=C.UTF-8 unshare --pid --fork --mount-proc --kill-child \
    orca --debug-file="$work/orca.debug" >"$work/orca.out" 2>&1 &
pids+=($!)

# What Orca has said since mark, as one line.
said() { tail -n +$((from + 1)) "$speech" | tr '\n' ' '; }
heard() { said | grep -qF -- "$1"; }
mark() { from=$(wc -l <"$speech"); }
# Waits for Orca to say each text, in any order, since the mark.
expect() {
    local text
    for text; do
        wait_for 200 heard "$text" || fail "Orca did not say \"$text\"; it said: $(said)"
    done
}
# Keys held down for a while, one after the other: Orca misses a key that is only tapped.
key() {
    local k
    for k; do
        xdotool keydown "$k"
        sleep 0.1
        xdotool keyup "$k"
        sleep 0.2
    done
}
# A modifier and a key, pressed and let go one at a time.
chord() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keydown "$2"
    sleep 0.1
    xdotool keyup "$2"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.3
}

mark
wait_for 600 heard "Sync push button." || fail "Orca did not read the window: $(said)"
echo "-- Orca reads the window: $(said)"
xdotool windowactivate --sync "$window"

# The About window: its text and the address for reports are read as it opens.
mark
chord alt h
expect "About."
key Return
expect "Quellmoor v3.7 dialog" "Please test for bugs and report to $address" "Enjoy!" \
    "OK push button."
echo "-- About: $(said)"
mark
key Escape
expect "Sync push button."

# Sync from the keyboard: the outcome is said with the focus still on Sync.
mark
key space
expect "Query Complete"
echo "-- Sync: $(said)"
# The difference the log holds is the one the window shows, and the one Orca said.
moved=$(sed -n 's/.*Query Complete with \(-\?[0-9]*\) seconds time difference.*/\1/p' \
    "$work/app/log.dat" | tail -n1)
[ -n "$moved" ] || fail "the sync wrote no log entry"
said | grep -qE "Status: Query Complete\.\s+Time Difference: $moved seconds" ||
    fail "the outcome was not said as the window shows it: $(said)"

# F2 reads the five fields, each under its frame's title, in the order of the screen.
mark
key F2
expect "Status: Query Complete"
echo "-- F2: $(said)"
fields="System Time Zone: (UTC|Coordinated Universal Time)\.\s+System Time: [0-9]{2}:[0-9]{2}:[0-9]{2}"
fields+="\.\s+Last Updated: [A-Z][a-z]+ [A-Z][a-z]+ [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M"
fields+="\.\s+Time Difference: $moved seconds\.\s+Status: Query Complete"
said | grep -qE "$fields" || fail "the fields were not read as the window shows them: $(said)"

# The check items of the Tools menu: each says its mark as the user arrives on it, set or not,
# and a click says the mark it gets.
toggle() { # the key from the open Tools menu to the item, its name, its mark, the mark it gets
    mark
    chord alt t
    expect "Auto-Update."
    key $1
    expect "$2 check box $3"
    key Return
    expect "$2: $4"
    echo "-- $2: $(said)"
}
toggle Down Logging checked "not checked"
toggle Down Logging "not checked" checked
toggle Right "1 Hour" "not checked" checked
toggle Right "1 Hour" checked "not checked"

# File > History: opening it says what the history holds and the drift; the focus is on the
# chart, which says what it shows. Tab reads the drift and the details, where-am-I and say-all
# read the chart again, and Esc goes back to the main window.
syncs=$(wc -l <"$history")
mark
chord alt f
expect "Open Log."
key h
expect "Quellmoor History dialog" "$syncs syncs from" "Drift: the clock gains" \
    "Offsets found over time" "Chart of $syncs syncs from" "Largest offsets: highest"
echo "-- History: $(said)"
mark
key Tab
expect "Drift: the clock gains"
echo "-- Tab: $(said)"
mark
key Tab
expect "$syncs syncs from"
echo "-- Tab: $(said)"
mark
chord shift Tab
chord shift Tab
expect "Offsets found over time"
mark
key KP_Enter
expect "Offsets found over time" "Chart of $syncs syncs from"
echo "-- where am I: $(said)"
mark
key KP_Add
expect "Chart of $syncs syncs from"
echo "-- say all: $(said)"
mark
key Escape
expect "Sync push button."

# Tools > Precise Sync: the focus comes back to Sync, which reads Cancel while it runs.
mark
chord alt t
expect "Auto-Update."
key p
expect "Cancel push button."
echo "-- Precise Sync: $(said)"
# Its progress is read on request: queries are seconds apart, so it is still under way.
mark
key F2
expect "Status: Precise Sync: "
echo "-- F2 during it: $(said)"
progress="Time Difference: (--|[+-][0-9]+\.[0-9]{3} s ±[0-9]+\.[0-9]{3} s)\.\s+"
progress+="Status: Precise Sync: [0-7] of 8"
said | grep -qE "$progress" || fail "the progress was not read as the window shows it: $(said)"
# Its outcome is said as it ends, as a one-query sync's is, with the difference it logged.
mark
wait_for 900 heard "Status: Query Complete" || fail "the precise sync's outcome was not said: $(said)"
echo "-- its outcome: $(said)"
precise_entry=$(grep -a 'time difference (offset' "$work/app/log.dat" | tail -n1)
moved=$(echo "$precise_entry" |
    sed -n 's/.*Query Complete with \(-\?[0-9]*\) seconds time difference (offset.*/\1/p')
[ -n "$moved" ] || fail "the precise sync wrote no log entry of its own: $precise_entry"
expect "Time Difference: $moved seconds"
said | grep -qE "Status: Query Complete\.\s+Time Difference: $moved seconds" ||
    fail "the precise sync's outcome was not said as the window shows it: $(said)"

echo "1 passed, 0 failed"
