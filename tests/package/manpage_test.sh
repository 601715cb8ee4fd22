#!/usr/bin/env bash
# The man page and --help tell the same story: the options that --help lists are the tags of
# the man page's OPTIONS, and the exit statuses in --help's list are the tags of its EXIT
# STATUS, neither side with one more or one less. The page is read as written (the line after
# each .TP is a tag), so a name in running text does not count as documented.
#
#   manpage_test.sh PROGRAM MAN_PAGE
set -euo pipefail
program=$1 page=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

help=$(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$program" --help) ||
    fail "$program --help failed"

# Option names in a text, one per line: -h, --dry-run; not the words around them.
option_names() { grep -oE -- '(^|[ ,"])--?[a-zA-Z][a-zA-Z-]*' | sed 's/^[ ,"]//' | sort -u; }

# The option column of --help: the indented lines that start with a dash, up to the two
# spaces before the description.
help_options=$(sed -n 's/^  \(-[^ ].*\)$/\1/p' <<<"$help" | sed 's/  .*//' | option_names)
# The exit status list: "  64  the command line is wrong".
help_statuses=$(sed -n '/^Exit status:$/,/^[^ ]/p' <<<"$help" |
    sed -n 's/^  \([0-9][0-9]*\)  .*/\1/p' | sort -un)
[ -n "$help_options" ] || fail "no options found in --help: $help"
[ -n "$help_statuses" ] || fail "no exit statuses found in --help: $help"

# The tag lines of one section of the page, with roff's \- read as a dash.
section_tags() {
    awk -v section="$1" '
        /^\.SH/ { inside = ($0 == ".SH " section || $0 == ".SH \"" section "\"") }
        inside && tag { print; tag = 0; next }
        inside && /^\.TP/ { tag = 1 }
    ' "$page" | sed 's/\\-/-/g'
}
page_options=$(section_tags OPTIONS | option_names)
page_statuses=$(section_tags "EXIT STATUS" | sed 's/^\.[A-Z]* *//' |
    grep -oE '^[0-9]+' | sort -un || true)

differences=
compare() { # what, from --help, from the page
    [ "$2" = "$3" ] && return 0
    differences+="the $1 of --help and of the man page differ (< --help, > man page):
$(diff <(echo "$2") <(echo "$3") | grep '^[<>] .' || true)
"
}
compare options "$help_options" "$page_options"
compare "exit statuses" "$help_statuses" "$page_statuses"
[ -z "$differences" ] || fail "$differences"
echo "the man page names the $(wc -l <<<"$help_options") options and" \
    "$(wc -l <<<"$help_statuses") exit statuses that --help lists"
