#!/usr/bin/env bash
# Configures and builds into build/ (programs in build/bin/): every program, tool and test, or
# only the targets named.
#
#   bash scripts/build.sh                          everything
#   bash scripts/build.sh telvara-demo modem-sim   those two
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build --preset default -j "$(nproc)" "${targets[@]}"
