#!/usr/bin/env bash
# check-covers-help.sh PROGRAM MAN_SOURCE [PROGRAM MAN_SOURCE ...]
# Fails when a command or an option that PROGRAM's --help names (or one of its commands'
# --help) has no mention in the man page source: each command needs an entry ".B command",
# each option a "\-\-option".
set -uo pipefail

missing=0
check_page() {
    local program=$1 page=$2 name help commands command word
    name=$(basename "$program")
    help=$("$program" --help) || { echo "$name --help failed"; return 1; }
    # Command lines of the usage read "  NAME COMMAND ...".
    commands=$(sed -n "s/^  $name \([a-z][a-z0-9-]*\).*/\1/p" <<<"$help" | sort -u)
    for command in $commands; do
        grep -q "^\.B ${command//-/\\\\-}\( \|$\)" "$page" ||
            { echo "$page: no entry for the command $command"; missing=1; }
        help+=$'\n'$("$program" "$command" --help)
    done
    for word in $(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
        grep -qF -- "${word//-/\\-}" "$page" ||
            { echo "$page: no mention of the option $word"; missing=1; }
    done
}

[ $(($# % 2)) -eq 0 ] && [ $# -gt 0 ] || { echo "usage: $0 PROGRAM MAN_SOURCE ..." >&2; exit 2; }
while [ $# -gt 0 ]; do
    check_page "$1" "$2" || missing=1
    shift 2
done
exit $missing
