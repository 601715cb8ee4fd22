#!/usr/bin/env bash
# run_windows_core_tests.sh with the cross build, Wine and its server replaced by stand-ins
# that pass or fail as each case says: any test that fails, or ends without doctest's verdict
# of success, fails the run; a missing cross compiler skips it only where the test command has
# not asked for it; the prefix's server is ended and the scratch folder removed every time.
# usage: windows_tests_check.sh RUN_WINDOWS_CORE_TESTS_SH (wine_runner.sh beside it)
set -uo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The tools the script needs besides the stand-ins, linked into a folder of their own, so that
# PATH holds nothing else: the real cross compiler and Wine stay out of reach.
tools=(bash sh env id grep sed cat rm mkdir mktemp basename dirname timeout setpriv chmod sleep)

# A repository holding the script under test and a build script that writes one .exe stand-in
# per word of $PROGRAMS: "pass", "fail" (doctest's failure) or "silent" (exit 0, no verdict).
make_tree() { # tree with-compiler
    local tree=$1 with_compiler=$2 tool
    mkdir -p "$tree/repo/scripts" "$tree/repo/tests/windows" "$tree/bin" "$tree/tmp"
    cp "$script" "$(dirname "$script")/wine_runner.sh" "$tree/repo/tests/windows/"
    for tool in "${tools[@]}"; do ln -s "$(type -P "$tool")" "$tree/bin/$tool"; done
    cat >"$tree/repo/scripts/build-windows.sh" <<'SH'
#!/bin/sh
echo build >>"$CALLS"
[ "$BUILD" -eq 0 ] || exit "$BUILD"
mkdir -p "$QUELLMOOR_WINDOWS_BUILD_DIR/tests/core"
n=0
for kind in $PROGRAMS; do
    n=$((n + 1))
    printf '#!/bin/sh\nkind=%s\n' "$kind" >"$QUELLMOOR_WINDOWS_BUILD_DIR/tests/core/tst_$n$kind.exe"
done
SH
    cat >"$tree/bin/wine64" <<'SH'
#!/bin/sh
case "$1" in
wineboot) echo wineboot >>"$CALLS"; exit "$WINEBOOT" ;;
esac
echo "run $(basename "$1")" >>"$CALLS"
. "$1"
echo "[doctest] output of $(basename "$1")"
case "$kind" in
pass) echo "[doctest] Status: SUCCESS!"; exit 0 ;;
fail) echo "[doctest] Status: FAILURE!"; exit 1 ;;
silent) exit 0 ;;
esac
SH
    printf '#!/bin/sh\necho "wineserver $*" >>"$CALLS"\n' >"$tree/bin/wineserver"
    if [ "$with_compiler" = 1 ]; then
        printf '#!/bin/sh\nexit 0\n' >"$tree/bin/x86_64-w64-mingw32-g++-posix"
    fi
    chmod +x "$tree/repo/scripts/build-windows.sh" "$tree/bin/"*
}

fail_case() {
    echo "FAIL: $1: $2" >&2
    sed 's/^/    | /' "$3" >&2
    failures=$((failures + 1))
}

# name, whether the cross compiler is there, whether the test command asked for the run, the
# build's exit, wineboot's exit, the programs; the calls made, and the exit status.
cases=(
    "all pass|1|0|0|0|pass pass|build wineboot run-tst_1pass.exe run-tst_2pass.exe wineserver--k|0"
    "one fails|1|0|0|0|pass fail pass|build wineboot run-tst_1pass.exe run-tst_2fail.exe run-tst_3pass.exe wineserver--k|1"
    "no verdict|1|0|0|0|silent|build wineboot run-tst_1silent.exe wineserver--k|1"
    "no test built|1|0|0|0||build|1"
    "build fails|1|0|2|0|pass|build|1"
    "prefix fails|1|0|0|1|pass|build wineboot wineserver--k|1"
    "no compiler|0|0|0|0|pass||77"
    "no compiler, asked for|0|1|0|0|pass||1"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name with_compiler required build wineboot programs calls want <<<"$row"
    tree=$work/$(echo "$name" | tr ' ,' '--')
    make_tree "$tree" "$with_compiler"
    out=$tree/out
    CALLS=$tree/calls BUILD=$build WINEBOOT=$wineboot PROGRAMS=$programs \
        QUELLMOOR_WINDOWS_TESTS_REQUIRED=$required PATH="$tree/bin" TMPDIR="$tree/tmp" \
        bash "$tree/repo/tests/windows/run_windows_core_tests.sh" "$tree/repo" "$tree/build" 600 \
        >"$out" 2>&1 </dev/null
    status=$?
    touch "$tree/calls"
    made=$(tr ' ' '-' <"$tree/calls" | tr '\n' ' ' | sed 's/ $//')
    [ "$made" = "$calls" ] || { fail_case "$name" "ran '$made', want '$calls'" "$out"; continue; }
    [ "$status" -eq "$want" ] || { fail_case "$name" "exit $status, want $want" "$out"; continue; }
    leftover=$(ls -A "$tree/tmp")
    [ -z "$leftover" ] || { fail_case "$name" "left behind: $leftover" "$out"; continue; }
    # Every program that ran has its output shown, the passing ones' too.
    [[ "$calls" == *run-* ]] || programs=
    for kind in $programs; do
        grep -q "output of tst_[0-9]*$kind.exe" "$out" ||
            { fail_case "$name" "the output of a '$kind' test is not shown" "$out"; continue 2; }
    done
    echo "PASS: $name"
done
[ "$failures" -eq 0 ] || { echo "$failures of ${#cases[@]} cases failed" >&2; exit 1; }
echo "${#cases[@]} passed, 0 failed"
