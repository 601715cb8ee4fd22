#!/usr/bin/env bash
# Builds quellmoor.exe for Windows and runs its command line under Wine, in a Wine prefix of
# its own, against a loopback Daytime server on this side: a dry run (its line, its status,
# the log's bytes and the history beside it), a refused connection, a sync that would set the
# clock and is refused for want of the right, and the texts and statuses that must be the
# Linux program's, compared with the Linux program built here. Wine sets this machine's clock
# for a program that asks while it holds the right to, so every process here runs without
# that right, and the run stops before starting any when it cannot drop it. Exits 77
# (skipped) when a tool is missing, unless QUELLMOOR_WINDOWS_TESTS_REQUIRED is 1: there that
# is a failure.
# usage: run_windows_program_tests.sh SOURCE_DIR WINDOWS_BUILD_DIR LINUX_PROGRAM DAYTIME_SERVER SECONDS
set -uo pipefail
source_dir=$1
build=$2
linux_program=$3
daytime_server=$4
budget=$5
# shellcheck source=wine_runner.sh
. "$(dirname "$0")/wine_runner.sh"
start_deadline "$budget"
require_tools python3
drop_the_right_to_set_the_clock
build_for_windows "$source_dir" "$build" "quellmoor.exe"
built_exe=$build/src/app/quellmoor.exe
[ -f "$built_exe" ] || { echo "the Windows build made no $built_exe"; exit 1; }

# The program in a folder of its own, where its log goes.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quellmoor-winprogram.XXXXXX")
mkdir -p "$scratch/program" "$scratch/home"
exe=$scratch/program/quellmoor.exe
cp "$built_exe" "$exe"
log=$scratch/program/log.dat
wine_env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" WINEPREFIX="$scratch/prefix"
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d" LANG=C.UTF-8)
server_pid=
finish() {
    timeout -k 5 30 "${guard[@]}" "${wine_env[@]}" "$wineserver" -k >/dev/null 2>&1
    [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' INT TERM

failures=0
fail() { # what
    echo "FAIL: $1"
    failures=$((failures + 1))
}
pass() { echo "PASS: $1"; }

if ! timeout -k 10 "$(seconds_for 300)" "${guard[@]}" "${wine_env[@]}" "$wine" wineboot --init \
    >"$scratch/wineboot.out" 2>&1; then
    echo "the Wine prefix could not be made:"
    cat "$scratch/wineboot.out"
    exit 1
fi

# Sets out, err (their bytes as a hex dump's text is not needed: both are UTF-8 here) and
# code, the exit status.
run_exe() { # arguments...
    timeout -k 10 "$(seconds_for 120)" "${guard[@]}" "${wine_env[@]}" "$wine" "$exe" "$@" \
        >"$scratch/out" 2>"$scratch/err"
    code=$?
    out=$(cat "$scratch/out")
    err=$(cat "$scratch/err")
}

# The texts and statuses that must be the Linux program's, byte for byte: the help, the
# version, and refusals of the command line, the arguments among them in UTF-8 from UTF-16.
same_as_linux=(
    "--help"
    "--version"
    "-hv"
    "--bogus"
    "--sync --server b\u00fccher.example:99999"
    "stray\U0001F600"
    "--sync --server $(printf 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\\u00fc.%.0s' 1 2 3 4 5)"
    "--precise"
    "--history --sync"
    "stray"
)
for row in "${same_as_linux[@]}"; do
    read -r -a arguments <<<"$(printf '%b' "$row")"
    (cd "$scratch/home" && env -i HOME="$scratch/home" LANG=C.UTF-8 PATH=/usr/bin:/bin \
        "${guard[@]}" "$linux_program" "${arguments[@]}" >"$scratch/linux.out" 2>"$scratch/linux.err")
    linux_code=$?
    run_exe "${arguments[@]}"
    if [ "$code" = "$linux_code" ] && cmp -s "$scratch/out" "$scratch/linux.out" &&
        cmp -s "$scratch/err" "$scratch/linux.err"; then
        pass "$row: the Linux program's output and status ($code)"
    else
        fail "$row: status $code, the Linux program's $linux_code"
        diff "$scratch/linux.out" "$scratch/out" | sed 's/^/    stdout: /' | head -20
        diff "$scratch/linux.err" "$scratch/err" | sed 's/^/    stderr: /' | head -20
    fi
done
# Neither its help nor its version may be empty: an empty one would equal an empty one.
run_exe --version
[ "$out" = "Quellmoor 3.7" ] && pass "the version's line" || fail "the version: '$out'"

# No window in this program yet: it says so rather than doing nothing.
run_exe
if [ "$code" -eq 70 ] && [ -z "$out" ] &&
    [ "$err" = "The window cannot be shown: this program is the command line alone. Use --sync to sync once without a window." ]; then
    pass "without options: no window, status 70"
else
    fail "without options: status $code, output '$out', errors '$err'"
fi

echo "== the loopback server"
offset=7
python3 "$daytime_server" "$scratch/port" "$offset" &
server_pid=$!
for _ in $(seq 100); do
    [ -s "$scratch/port" ] && break
    sleep 0.1
done
[ -s "$scratch/port" ] || { fail "the loopback server did not start"; exit 1; }
port=$(cat "$scratch/port")

rm -f "$log" "$scratch/program/history.jsonl"
run_exe --sync --dry-run --server "127.0.0.1:$port"
# The server sends whole seconds and the program reads its clock a moment later, so a
# second boundary between the two gives one second less.
if [ "$code" -eq 0 ] && [[ $out =~ ^"Query Complete with "[67]" seconds time difference"$ ]] &&
    [ -z "$err" ]; then
    pass "a dry run: its line on standard output, status 0"
else
    fail "a dry run: status $code, output '$out', errors '$err'"
fi
# Three lines, each ended by CR LF, nothing else: the log as every system writes it.
log_check='
import re, sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\r\n")
stamp = rb"::[A-Z][a-z]+day [A-Z][a-z]+ [0-3][0-9] (0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] [AP]M::"
message = rb"    Query Complete with [67] seconds time difference"
ok = (len(lines) == 4 and lines[3] == b"" and b"\n" not in lines[0] + lines[1] + lines[2]
      and re.fullmatch(stamp, lines[0]) and re.fullmatch(message, lines[1])
      and lines[2] == b"-" * 64)
print(data)
sys.exit(0 if ok else 1)'
if [ -f "$log" ] && log_bytes=$(python3 -c "$log_check" "$log"); then
    pass "the log beside the program: one entry, three lines ended by CR LF"
else
    fail "the log: $([ -f "$log" ] && echo "${log_bytes:-}" || echo "none beside the program: \
$(cd "$scratch" && find . -name log.dat)")"
fi
if [ -s "$scratch/program/history.jsonl" ]; then
    pass "the history beside the log"
else
    fail "no history beside the log"
fi
run_exe --history
# The path is shown as every text from outside is: a backslash as \\, so that it is never taken
# for the start of an escape.
if [ "$code" -eq 0 ] && [[ $(head -n1 <<<"$out") == "History: "*'\\program\\history.jsonl' ]]; then
    pass "--history reads the history beside the program"
else
    fail "--history: status $code, output '$out', errors '$err'"
fi

# Several queries on the message loop's timers, each at least 4 s after the last.
run_exe --sync --precise --dry-run --server "127.0.0.1:$port"
precise_line="Query Complete with [67] seconds time difference \\(offset \\+[67]\\.[0-9]{3} s \\+/- [0-9]+\\.[0-9]{3} s, [0-9]+ queries\\)"
if [ "$code" -eq 0 ] && [[ $out =~ ^$precise_line$ ]] && [ -z "$err" ]; then
    pass "a precise dry run: its line with the offset, status 0"
else
    fail "a precise dry run: status $code, output '$out', errors '$err'"
fi

# A port where nobody listens: the connection is refused at once.
closed_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
run_exe --sync --dry-run --server "127.0.0.1:$closed_port"
if [ "$code" -eq 1 ] && [[ $out =~ ^"Connection Failed: ".+$ ]] && [ -z "$err" ]; then
    pass "a refused connection: status 1, the system's words on standard output"
else
    fail "a refused connection: status $code, output '$out', errors '$err'"
fi

# The clock would be set, and Windows refuses it: the right was dropped above. Wine has its
# own words for ERROR_PRIVILEGE_NOT_HELD; either is Windows' answer.
words="(A required privilege is not held by the client\\.|Privilege not held\\.)"
cp "$log" "$scratch/log.before"
run_exe --sync --server "127.0.0.1:$port"
if [ "$code" -eq 2 ] && [[ $out =~ ^"Sync Failed: "$words$ ]] &&
    [[ $err =~ ^"The clock was not set: "$words$ ]]; then
    pass "a refused setting: status 2, Windows' words on standard error"
else
    fail "a refused setting: status $code, output '$out', errors '$err'"
fi
before=$(stat -c %s "$scratch/log.before")
entry_check='
import re, sys
data = open(sys.argv[1], "rb").read()
before = open(sys.argv[2], "rb").read()
lines = data[len(before):].split(b"\r\n")
ok = (data.startswith(before) and len(lines) == 4 and lines[3] == b""
      and re.fullmatch(rb"::.+::", lines[0])
      and re.fullmatch(rb"    Sync Failed: " + sys.argv[3].encode(), lines[1])
      and lines[2] == b"-" * 64)
print(data[len(before):])
sys.exit(0 if ok else 1)'
if added=$(python3 -c "$entry_check" "$log" "$scratch/log.before" "$words"); then
    pass "the refusal logged as Sync Failed in Windows' words, after the earlier entry"
else
    fail "the refusal's log entry: $added"
fi

echo "== quellmoor.exe under Wine: $failures failed"
[ "$failures" -eq 0 ]
