#!/usr/bin/env bash
# Builds the programs and a fresh demo board in demo/, then starts the door on
# it as a local login in this terminal. Options after the script name go to
# mkboard (for example --new-user or --sysop).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure_packages

cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tarnwick sysman mkboard hostdump >/dev/null
board="$PWD/demo"
mkdir -p "$board"
# Every run is a new call: the door writes the caller's files back when it ends.
build/bin/mkboard --dir "$board" --force "$@" >"$board/BOARD.TXT"
node=$(sed -n 's/^  cd \([^ ]*\) &&.*/\1/p' "$board/BOARD.TXT")
echo "Demo board: $board (summary in $board/BOARD.TXT)"
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "The door's local login needs a terminal; run this script in one." >&2
  exit 1
fi
echo "Starting the door as a local login; G says goodbye, Q returns to the BBS."
sleep 1
cd "$node"
set +e
TARNWICK_DRIVE_C="$board/c" "$OLDPWD/build/bin/tarnwick"
code=$?
set -e
echo "The door ended with exit code $code; the caller log is $board/c/PCB/CALLER."
