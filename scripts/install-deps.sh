#!/usr/bin/env bash
# Installs what the suite needs to build and test on Debian 12, when it is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev
          libgtest-dev libbenchmark-dev xvfb xauth
          # serve's store: Qt SQL's drivers, and a PostgreSQL server for its tests
          libqt6sql6-sqlite libqt6sql6-psql postgresql
          # the long listings read SQLite itself (its header; the library is the driver's)
          libsqlite3-dev
          # telvara http and its page, tested in a headless browser through WebDriver
          qt6-httpserver-dev chromium chromium-driver python3-selenium
          # telvara mqtt: libmosquitto, and a broker, its clients and openssl for its tests
          libmosquitto-dev mosquitto mosquitto-clients openssl
          # cpack -G DEB (dpkg-shlibdeps, file) and scripts/check-install.sh
          dpkg-dev file desktop-file-utils groff-base
          # the libFuzzer targets (cmake --preset fuzz), which CI builds
          clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
