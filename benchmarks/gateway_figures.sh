#!/usr/bin/env bash
# The gateway's figures in one run, each beside its yardstick (the line's own limit, sqlite3):
# serve at 115200 baud receiving, sending and both at once on SQLite and PostgreSQL; a
# command's whole run; an idle serve; watch's commands per message; the store's lists; many
# gateways on one PostgreSQL. Builds what it runs first. About 10 minutes; --quick: about 2,
# with fewer messages (its figures are rougher: start-up weighs more).
#
#   bash benchmarks/gateway_figures.sh [--quick] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && { quick=1; shift; }
build=${1:-build}
benches=(bench_serve_line bench_cli_run bench_serve_idle bench_watch_exec bench_store_lists
         bench_gateways)
cmake --build "$build" -j 4 --target telvara modem-sim "${benches[@]}" >/dev/null
if [ "$quick" = 1 ]; then
    export TELVARA_BENCH_MESSAGES=${TELVARA_BENCH_MESSAGES:-200}
    export TELVARA_BENCH_GATEWAYS=${TELVARA_BENCH_GATEWAYS:-2,4}
fi
echo "# $(date -u +%FT%TZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
run() {
    echo "## $1"
    "$build/benchmarks/$1" --benchmark_filter="${2:-.}" 2>/dev/null | grep -E '^BM_'
}
run bench_serve_line
run bench_cli_run
run bench_serve_idle
run bench_watch_exec BM_WatchExecArrivals
run bench_store_lists
run bench_gateways
