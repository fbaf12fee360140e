#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
#   scripts/test.sh                 normal build in build/
#   TW_BUILD_DIR=dir TW_CMAKE_ARGS="-DTARNWICK_SANITIZE=ON" scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure test

build="${TW_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DTARNWICK_TESTS=ON ${TW_CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
