#!/usr/bin/env bash
# The gateway's part installed alone into a prefix, as on a headless box: the command line and
# the simulator without the window programs, neither linking Qt Widgets or Gui, and the unit's
# ExecStart the telvara of that prefix, reading the shared settings and then an instance's own.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "headless install: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build_dir" --prefix "$prefix" --component gateway >/dev/null
found=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
[ "$found" = "modem-sim telvara " ] || fail "bin/ holds \"$found\""
for program in telvara modem-sim; do
    libraries=$(ldd "$prefix/bin/$program")
    if grep -E 'libQt6(Widgets|Gui)' <<<"$libraries"; then
        fail "$program links a desktop library"
    fi
done
unit=$prefix/lib/systemd/system/telvara-serve@.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
# the settings of every instance, then one instance's own when it has a file
[[ "$exec_start" == "$prefix/bin/telvara --port /dev/%I "*" serve --config $prefix/etc/telvara/serve.conf --config-if-present $prefix/etc/telvara/serve.d/%i.conf" ]] ||
    fail "the unit starts \"$exec_start\", not the telvara of $prefix with its settings"
[ -f "$prefix/etc/telvara/serve.conf" ] || fail "no etc/telvara/serve.conf"
[ -d "$prefix/etc/telvara/serve.d" ] || fail "no etc/telvara/serve.d"
# settings that are there are kept
echo "retries = 7" >"$prefix/etc/telvara/serve.conf"
cmake --install "$build_dir" --prefix "$prefix" --component gateway >/dev/null
[ "$(cat "$prefix/etc/telvara/serve.conf")" = "retries = 7" ] || fail "an install overwrote serve.conf"
[ "$failures" -eq 0 ]
