#!/usr/bin/env bash
# scripts/test.sh with its builds and ctest replaced by stand-ins that pass or fail as each case
# says: both halves must run whatever the other did, each with the Windows tests asked for
# rather than left to skip; the script must fail when either failed, and its last lines must
# say how the whole run went.
# usage: test_command_check.sh TEST_SH
set -uo pipefail
test_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A copy of the repository's scripts folder holding the script under test, and stand-ins for
# the commands it runs. Each stand-in notes its call in $work/calls.
make_tree() { # tree
    local tree=$1
    mkdir -p "$tree/repo/scripts" "$tree/bin"
    cp "$test_sh" "$tree/repo/scripts/test.sh"
    printf '#!/bin/sh\nexit 0\n' >"$tree/repo/scripts/install-deps.sh"
    printf '#!/bin/sh\necho build >>"$CALLS"\nexit "$NORMAL_BUILD"\n' >"$tree/repo/scripts/build.sh"
    cat >"$tree/bin/cmake" <<'SH'
#!/bin/sh
case "$*" in
*--build*build-asan*) echo asan-build >>"$CALLS"; exit "$ASAN_BUILD" ;;
esac
exit 0
SH
    cat >"$tree/bin/ctest" <<'SH'
#!/bin/sh
half=normal
case "$*" in *build-asan*) half=sanitizer ;; esac
echo "ctest $half" >>"$CALLS"
[ "${QUELLMOOR_WINDOWS_TESTS_REQUIRED:-}" = 1 ] || echo "ctest-without-the-Windows-tests" >>"$CALLS"
if [ "$half" = normal ]; then rc=$NORMAL_TESTS; else rc=$ASAN_TESTS; fi
if [ "$rc" -eq 0 ]; then
    echo "100% tests passed, 0 tests failed out of 2"
else
    printf '50%% tests passed, 1 tests failed out of 2\n\n'
    printf 'The following tests FAILED:\n\t  2 - tst_%s_broken (Failed)\n' "$half"
    echo "Errors while running CTest"
fi
exit "$rc"
SH
    # Drops the right to set the clock in the real script; here it only runs the command.
    printf '#!/bin/sh\nshift\nexec "$@"\n' >"$tree/bin/setpriv"
    chmod +x "$tree/repo/scripts/"*.sh "$tree/bin/"*
}

fail_case() {
    echo "FAIL: $1: $2" >&2
    sed 's/^/    | /' "$3" >&2
    failures=$((failures + 1))
}

# name, exit of the normal build, its tests, the sanitizer build, its tests; the calls made,
# whether the script succeeds, and the count of both halves together in ctest's words that the
# summary ends with ("none" where a half has no count: a build failed).
cases=(
    "both pass|0|0|0|0|build ctest-normal asan-build ctest-sanitizer|0|100% tests passed, 0 tests failed out of 4"
    "normal tests fail|0|8|0|0|build ctest-normal asan-build ctest-sanitizer|1|75% tests passed, 1 tests failed out of 4"
    "sanitizer tests fail|0|0|0|8|build ctest-normal asan-build ctest-sanitizer|1|75% tests passed, 1 tests failed out of 4"
    "both fail|0|8|0|8|build ctest-normal asan-build ctest-sanitizer|1|50% tests passed, 2 tests failed out of 4"
    "normal build fails|2|0|0|0|build asan-build ctest-sanitizer|1|none"
    "sanitizer build fails|0|0|2|0|build ctest-normal asan-build|1|none"
)
errors="Errors while running the test suite: see the halves marked FAILED above"
for row in "${cases[@]}"; do
    IFS='|' read -r name normal_build normal_tests asan_build asan_tests calls succeeds count <<<"$row"
    tree=$work/$(echo "$name" | tr ' ' '-')
    make_tree "$tree"
    out=$tree/out
    CALLS=$tree/calls NORMAL_BUILD=$normal_build NORMAL_TESTS=$normal_tests \
        ASAN_BUILD=$asan_build ASAN_TESTS=$asan_tests PATH="$tree/bin:$PATH" \
        QUELLMOOR_BUILD_DIR=$tree/build QUELLMOOR_ASAN_BUILD_DIR=$tree/build-asan \
        bash "$tree/repo/scripts/test.sh" >"$out" 2>&1 </dev/null
    status=$?
    made=$(tr ' ' '-' <"$tree/calls" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')
    [ "$made" = "$calls" ] || { fail_case "$name" "ran '$made', want '$calls'" "$out"; continue; }
    if [ "$succeeds" = 0 ] && [ "$status" -ne 0 ]; then
        fail_case "$name" "exit $status, want 0" "$out"
        continue
    fi
    if [ "$succeeds" = 1 ] && [ "$status" -eq 0 ]; then
        fail_case "$name" "exit 0, want a failure" "$out"
        continue
    fi
    summary=$(sed -n '/^== Both halves/,$p' "$out")
    counted=$(grep -E '^[0-9]+% tests passed' <<<"$summary" || echo none)
    [ "$counted" = "$count" ] || { fail_case "$name" "count '$counted', want '$count'" "$out"; continue; }
    if [ "$succeeds" = 1 ] && [ "$(tail -n1 "$out")" != "$errors" ]; then
        fail_case "$name" "the last line does not say the run failed" "$out"
        continue
    fi
    if [ "$succeeds" = 0 ] && [ "$(tail -n1 "$out")" != "$count" ]; then
        fail_case "$name" "the last line is not the count" "$out"
        continue
    fi
    # Each half that failed is named with the tests that failed in it.
    for half in normal sanitizer; do
        if grep -q "tst_${half}_broken" <<<"$summary"; then :; else
            if { [ "$half" = normal ] && [ "$normal_tests" != 0 ] && [ "$normal_build" = 0 ]; } ||
                { [ "$half" = sanitizer ] && [ "$asan_tests" != 0 ] && [ "$asan_build" = 0 ]; }; then
                fail_case "$name" "the summary does not name the $half half's failed test" "$out"
                continue 2
            fi
        fi
    done
    echo "PASS: $name"
done
[ "$failures" -eq 0 ] || { echo "$failures of ${#cases[@]} cases failed" >&2; exit 1; }
echo "${#cases[@]} passed, 0 failed"
