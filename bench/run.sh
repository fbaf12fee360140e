#!/usr/bin/env bash
# Builds the release programs and runs the packet-build benchmark for both
# kinds of caller, then sums the results up in a short table. Arguments go to
# twbench (see build-bench/bin/twbench --help), e.g. --messages 1000 --runs 5.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build-bench --target twbench tarnwick

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# The door's start-up does not depend on the caller: timed once, with the sysop.
build-bench/bin/twbench --caller sysop "$@" | tee "$results/sysop"
echo
build-bench/bin/twbench --caller user "$@" --prompt-runs 0 | tee "$results/user"

# The first word after "label:" in a twbench summary.
value() { awk -v k="  $2:" 'index($0, k) == 1 { sub(/^  [^:]*: +/, ""); print $1; exit }' "$results/$1"; }

echo
printf '%-6s %9s %9s %8s %12s %12s %10s\n' caller "scan s" "cat s" "ratio" "peak small" "peak large" "prompt ms"
for caller in sysop user; do
  prompt=$(value "$caller" "first prompt ms")
  printf '%-6s %9s %9s %8s %8s MiB %8s MiB %10s\n' "$caller" "$(value "$caller" "packet scan s")" \
    "$(value "$caller" "cat copy s")" "$(value "$caller" "ratio scan/cat")" \
    "$(value "$caller" "peak memory small MiB")" "$(value "$caller" "peak memory large MiB")" "${prompt:--}"
done
echo "Target: ratio 1.50 or less, and the same peak memory at both sizes."
