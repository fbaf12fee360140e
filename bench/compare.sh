#!/usr/bin/env bash
# Byte-for-byte comparison of two builds of the door: the same fixed calls
# (twline capture: D refused, D received over ZMODEM or copied on a local
# login, goodbye) on the same boards, under one fake clock, with every packet
# file, the message bases, USERS.SYS, PCBOARD.SYS and the line's bytes kept
# and compared.
#
#   bench/compare.sh [REF]    REF (default HEAD~1) against the working tree
#
# REF is built in a scratch worktree; the capture program is this tree's.
# Exit 0 when every file is identical.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure_packages faketime

ref=${1:-HEAD~1}
scratch=$(mktemp -d)
cleanup() {
  git worktree remove --force "$scratch/ref" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build-bench --target twline tarnwick -- -j8 >/dev/null

git worktree add --detach "$scratch/ref" "$ref" >/dev/null 2>&1
cmake -S "$scratch/ref" -B "$scratch/ref/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build "$scratch/ref/build" --target tarnwick -- -j8 >/dev/null

echo "Reference: $(git rev-parse --short "$ref") ($(git log -1 --format=%s "$ref"))"
build-bench/bin/twline capture --door "$scratch/ref/build/bin/tarnwick" --out "$scratch/ref-capture" | sed 's/^/  ref: /'
echo "Changed:   working tree of $(git rev-parse --short HEAD)"
build-bench/bin/twline capture --door build-bench/bin/tarnwick --out "$scratch/new-capture" | sed 's/^/  new: /'

if diff -r -q "$scratch/ref-capture" "$scratch/new-capture"; then
  echo "Identical: $(find "$scratch/new-capture" -type f | wc -l) files, $(du -sb "$scratch/new-capture" | cut -f1) bytes"
else
  kept=$(mktemp -d)
  mv "$scratch/ref-capture" "$scratch/new-capture" "$kept/"
  echo "DIFFERENT (above); both captures kept in $kept"
  exit 1
fi
