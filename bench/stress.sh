#!/usr/bin/env bash
# Ten door processes on one multi-node board posting at the same moment (eight
# distinct reply packets and two copies of the first, into the same two
# conferences with duplicate checking on), then every base read back. CI runs
# the same test with a few replies a packet; this runs it at full size and
# prints the posting rate. Arguments: replies per packet (200).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure_packages

replies="${1:-200}"
build="${TW_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DTARNWICK_TESTS=ON >/dev/null
cmake --build "$build" --target tarnwick tarnwick_tests
TW_STRESS_REPLIES="$replies" "$build/bin/tarnwick_tests" --gtest_filter='PostingStress.*' | grep -E '^stress:|OK|FAILED'
