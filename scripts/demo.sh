#!/usr/bin/env bash
# Builds the programs and the demo board in demo/, and prints how to run the door on it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure_packages

cmake -S . -B build -G Ninja -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build --target tarnwick sysman mkboard hostdump
board="$PWD/demo"
rm -rf "$board"
build/bin/mkboard --dir "$board" > "$board.env.txt"
cat "$board.env.txt"
