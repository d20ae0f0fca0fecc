#!/usr/bin/env bash
# A test program run in the sandbox leaves nothing behind: its folder goes, and so does the lock
# of a serial port under that folder left by a program killed while it held it; a lock of a
# device elsewhere stays.
set -euo pipefail
sandbox=$1
locks=/var/lock
if [ ! -w "$locks" ]; then
    echo "sandbox: $locks is not writable here; nothing to check"
    exit 0
fi
other=$(mktemp -d)
other_lock=$locks/LCK..$(tr / _ <<<"$other")_modem
touch "$other_lock"
trap 'rm -rf "$other" "$other_lock"' EXIT
folder=$("$sandbox" 20 bash -c '
    touch "/var/lock/LCK..$(tr / _ <<<"$TMPDIR")_modem-sim-x_modem"
    echo "$TMPDIR"')
failures=0
[ ! -e "$folder" ] || { echo "sandbox: $folder is left" >&2; failures=1; }
left=$(ls "$locks" | grep -F "LCK..$(tr / _ <<<"$folder")" || true)
[ -z "$left" ] || { echo "sandbox: left $left" >&2; failures=1; }
[ -e "$other_lock" ] || { echo "sandbox: removed a lock outside its folder" >&2; failures=1; }
exit $failures
