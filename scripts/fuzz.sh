#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and fuzzes each for SECONDS (default 60).
# Findings land in build-fuzz/<target>-crash-*; copy one into fuzz/corpus/<target>/ to keep
# it as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++-14 >/dev/null || ! dpkg-query -W libclang-rt-14-dev >/dev/null 2>&1; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang-14 libclang-rt-14-dev
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
for source in fuzz/corpus/*/; do
    target=$(basename "$source")
    mkdir -p "build-fuzz/corpus-run/$target"
    echo "== $target"
    "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$target-" "build-fuzz/corpus-run/$target" "$source" 2>&1 |
        grep -E 'stat::number_of_executed_units|DONE|ERROR|SUMMARY' || true
done
