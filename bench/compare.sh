#!/usr/bin/env bash
# Byte-for-byte comparison of two builds of the door: the same fixed calls
# (twline capture) on the same boards, under one fake clock, with every packet
# file, the message bases, USERS.SYS, PCBOARD.SYS, the line's bytes and (for
# the calls after D) the door's exit code kept and compared. The calls: D
# refused, then received over ZMODEM or copied on a local login, on thirteen
# boards; S and W on a colour and a plain caller; every other command (V F B R
# C T M X O H ? Q, unknown keys); U of a reply packet of every kind of reply
# and control message, over ZMODEM and on a local login; start-ups that fail
# (no PCBOARD.DAT, USERS.SYS, PCBOARD.SYS or TARNWICK.DAT). docs/benchmarks.md
# lists every step.
#
#   bench/compare.sh [REF [NEW]]   REF (default HEAD~1) against NEW (default
#                                  the working tree)
#
# Commits are built in scratch worktrees; the capture program is this tree's.
# Exit 0 when every file is identical.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure_packages faketime

ref=$(git rev-parse --short "${1:-HEAD~1}")
new=${2:+$(git rev-parse --short "$2")}
scratch=$(mktemp -d)
cleanup() {
  git worktree remove --force "$scratch/ref" >/dev/null 2>&1 || true
  git worktree remove --force "$scratch/new" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build-bench --target twline tarnwick -- -j8 >/dev/null

build_door() {  # commit, directory
  git worktree add --detach "$2" "$1" >/dev/null 2>&1
  cmake -S "$2" -B "$2/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
  cmake --build "$2/build" --target tarnwick -- -j8 >/dev/null
}
build_door "$ref" "$scratch/ref"
door=build-bench/bin/tarnwick
if [ -n "$new" ]; then
  build_door "$new" "$scratch/new"
  door=$scratch/new/build/bin/tarnwick
fi

# The two captures run side by side: the clock stands still in both.
build-bench/bin/twline capture --door "$scratch/ref/build/bin/tarnwick" --out "$scratch/ref-capture" >"$scratch/ref.log" &
build-bench/bin/twline capture --door "$door" --out "$scratch/new-capture" >"$scratch/new.log" &
wait
echo "Reference: $(git rev-parse --short "$ref") ($(git log -1 --format=%s "$ref"))"
sed 's/^/  /' "$scratch/ref.log"
if [ -n "$new" ]; then
  echo "Changed:   $(git rev-parse --short "$new") ($(git log -1 --format=%s "$new"))"
else
  echo "Changed:   working tree of $(git rev-parse --short HEAD)"
fi
sed 's/^/  /' "$scratch/new.log"

if diff -r -q "$scratch/ref-capture" "$scratch/new-capture"; then
  echo "Identical: $(find "$scratch/new-capture" -type f | wc -l) files, $(du -sb "$scratch/new-capture" | cut -f1) bytes"
else
  kept=$(mktemp -d)
  mv "$scratch/ref-capture" "$scratch/new-capture" "$kept/"
  echo "DIFFERENT (above); both captures kept in $kept"
  exit 1
fi
