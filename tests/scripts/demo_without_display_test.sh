#!/usr/bin/env bash
# scripts/demo.sh on a machine without a display: it builds what it runs first, then says how
# to see the window, by VNC or on a virtual screen with a screenshot. The build is a stand-in
# here that only says it ran.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
cp "$source_dir/scripts/demo.sh" "$work/scripts/"
echo 'echo "build.sh $*"' >"$work/scripts/build.sh"

status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$work/scripts/demo.sh" 2>&1) ||
    status=$?
failures=0
fail() {
    echo "demo without a display: $*" >&2
    failures=$((failures + 1))
}
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(head -1 <<<"$said")" = "build.sh telvara-demo modem-sim telvara" ] ||
    fail "it did not build first"
line_of() { grep -nF -- "$1" <<<"$said" | head -1 | cut -d: -f1 || true; }
vnc=$(line_of "QT_QPA_PLATFORM=vnc bash scripts/demo.sh")
screen=$(line_of "Xvfb :99")
shot=$(line_of "DISPLAY=:99 import -window root")
[ -n "$vnc" ] || fail "no word of VNC"
[ -n "$screen" ] && [ -n "$shot" ] || fail "no word of a virtual screen and a screenshot"
[ -z "$vnc" ] || [ -z "$screen" ] || [ "$vnc" -lt "$screen" ] || fail "VNC is not told first"
if [ "$failures" -gt 0 ]; then
    echo "what it said:" >&2
    echo "$said" >&2
    exit 1
fi
