#!/usr/bin/env bash
# The program needs no Qt library, neither itself nor through any library it needs: every NEEDED
# entry, followed through the libraries the loader would map (as ldd resolves them), is read
# with readelf. A Qt library is named with the chain of libraries that brings it in.
#
#   links_no_qt_test.sh PROGRAM
set -euo pipefail
program=$1

for tool in readelf ldd; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
[ -f "$program" ] || { echo "FAIL: $program is not there" >&2; exit 1; }

needed() { # the NEEDED entries of one file
    readelf -d "$1" | sed -n 's/.*(NEEDED).*Shared library: \[\(.*\)\]/\1/p'
}

# Where the loader finds each library of the program, by its name.
declare -A path_of=()
while read -r name arrow path _; do
    [ "$arrow" = "=>" ] && [ -f "$path" ] && path_of[$name]=$path
done < <(ldd "$program")

declare -A brought_by=() # library name -> the chain that needs it
queue=()
for name in $(needed "$program"); do
    brought_by[$name]=$(basename "$program")
    queue+=("$name")
done
qt=()
while [ ${#queue[@]} -gt 0 ]; do
    name=${queue[0]}
    queue=("${queue[@]:1}")
    chain="${brought_by[$name]} -> $name"
    case $name in libQt6*) qt+=("$chain") ;; esac
    path=${path_of[$name]:-}
    [ -n "$path" ] || continue
    for next in $(needed "$path"); do
        [ -n "${brought_by[$next]+set}" ] && continue
        brought_by[$next]=$chain
        queue+=("$next")
    done
done

if [ ${#qt[@]} -gt 0 ]; then
    echo "FAIL: $(basename "$program") needs Qt:" >&2
    printf '  %s\n' "${qt[@]}" >&2
    exit 1
fi
echo "$(basename "$program") needs none of Qt's libraries (${#brought_by[@]} libraries read)"
