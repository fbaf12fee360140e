#!/usr/bin/env bash
# Builds the programs and a fresh demo board in demo/, then starts the door on
# it as a local login in this terminal. Options after the script name go to
# mkboard (for example --new-user or --sysop), except:
#   --again   no new board: the next call on the board as the last call (and
#             any sysman edits since) left it
#   --remote  a remote call whose line is this terminal (the door's standard
#             input and output), unless TARNWICK_PORT names another line
# When the door ends, the script does what a host does: it folds what the
# door wrote into USERS.SYS back into the board's user files.
# TW_BUILD_DIR (default build) and TW_DEMO_DIR (default demo) say where the
# programs are built and where the board is.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure demo

again=0
remote=0
board_args=()
for a in "$@"; do
  case $a in
    --again) again=1 ;;
    --remote) remote=1; board_args+=("$a") ;;
    *) board_args+=("$a") ;;
  esac
done

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "The demo needs a terminal (the local screen, or the caller's line with --remote); run it in one." >&2
  exit 1
fi

build=${TW_BUILD_DIR:-build}
echo "Building the programs in $build/ (the first build takes a few minutes)..."
# A new build directory without the tests, whose libraries the demo does not
# need; one that exists is kept as it is configured (scripts/test.sh's, say).
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DTARNWICK_TESTS=OFF >/dev/null
cmake --build "$build" --target tarnwick sysman mkboard hostdump
bin=$(cd "$build/bin" && pwd)
mkdir -p "${TW_DEMO_DIR:-demo}"
board=$(cd "${TW_DEMO_DIR:-demo}" && pwd)

if [ "$again" = 1 ]; then
  if [ ! -f "$board/BOARD.TXT" ]; then
    echo "There is no demo board in $board yet; run scripts/demo.sh first." >&2
    exit 1
  fi
else
  "$bin/mkboard" --dir "$board" --force "${board_args[@]}" >"$board/BOARD.TXT"
fi
node=$(sed -n 's/^  cd \([^ ]*\) &&.*/\1/p' "$board/BOARD.TXT")
node_number=${node##*NODE}
if [ "$again" = 1 ]; then
  "$bin/mkboard" --dir "$board" --node "$node_number" --next-call
  if grep -q 'TARNWICK_PORT=stdio' "$board/BOARD.TXT"; then remote=1; fi
fi
echo "Demo board: $board (summary in $board/BOARD.TXT)"

env=(TARNWICK_DRIVE_C="$board/c")
if [ "$remote" = 1 ]; then
  # The door is given its line by name; it never falls back to a serial port.
  port=${TARNWICK_PORT:-stdio}
  env+=(TARNWICK_PORT="$port")
  echo "Starting the door as a remote caller on ${port/stdio/this terminal}; G says goodbye, Q returns to the BBS."
else
  echo "Starting the door as a local login; G says goodbye, Q returns to the BBS."
fi
sleep 1
cd "$node"
set +e
env "${env[@]}" "$bin/tarnwick"
code=$?
set -e
log="$board/c/PCB/CALLER$node_number"
[ -f "$log" ] || log="$board/c/PCB/CALLER"
echo "The door ended with exit code $code; the caller log is $log."
"$bin/mkboard" --dir "$board" --node "$node_number" --fold-back
echo "scripts/demo.sh --again starts the next call on this board; edit the caller in sysman first if you like:"
echo "  cd $node && TARNWICK_DRIVE_C=$board/c $bin/sysman"
