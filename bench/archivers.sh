#!/usr/bin/env bash
# Packs the files of a real packet (the door's D on a board of the line
# benchmark, the caller waiting at the question) with each archiver choice,
# and ranks them by what the caller waits for: the packing time plus the
# packet's transfer at 10 Mbit/s (and, for modem lines, at 33.6 kbit/s).
# Every archive is checked with both readers the tests use (7zz and unzip).
#
#   bench/archivers.sh [--messages N] [--runs N]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tw_ensure_packages

messages=4600
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --messages) messages=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: bench/archivers.sh [--messages N] [--runs N]" >&2; exit 2 ;;
  esac
done

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build-bench --target twline tarnwick -- -j8 >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build-bench/bin/twline bench --messages "$messages" --pairs 1 --keys 0 --dir "$scratch" --keep >"$scratch/bench.log"
work=$(sed -n 's/^Scratch directory: //p' "$scratch/bench.log")/board/c/TWORK
text=$(du -sb "$work" | cut -f1)
echo "Packet files: $(ls "$work" | wc -l) files, $text bytes ($messages messages in each of 20 conferences)"

# name | command run in the packet's directory, the archive's name last
choices=(
  "7zz a -tzip (Deflate level 5, the old setting)|7zz a -tzip -bso0 -bsp0"
  "7zz a -tzip -mx=1 (the demo board's now)|7zz a -tzip -mx=1 -bso0 -bsp0"
  "7zz a -tzip -mx=3|7zz a -tzip -mx=3 -bso0 -bsp0"
  "7zz a -tzip -mx=7|7zz a -tzip -mx=7 -bso0 -bsp0"
  "7zz a -tzip -mx=9|7zz a -tzip -mx=9 -bso0 -bsp0"
  "zip -1 (files after the name)|zip -q -1 -r ARCHIVE ."
  "zip -6 (files after the name)|zip -q -6 -r ARCHIVE ."
)
now() { date +%s.%N; }
# zip takes its file list after the archive's name, where the door puts the
# name last: it is measured for comparison only (a sysop would need a wrapper).
printf '%-46s %8s %12s %9s %12s %14s\n' archiver "pack s" "bytes" "ratio" "wait 10M s" "wait 33.6k min"
for c in "${choices[@]}"; do
  name=${c%%|*}
  cmd=${c#*|}
  times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$scratch/out.zip"
    start=$(now)
    if [[ $cmd == *ARCHIVE* ]]; then
      (cd "$work" && ${cmd/ARCHIVE/$scratch/out.zip})
    else
      (cd "$work" && $cmd "$scratch/out.zip")
    fi
    times+=("$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')")
  done
  pack=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  bytes=$(stat -c %s "$scratch/out.zip")
  7zz t "$scratch/out.zip" >/dev/null && unzip -tq "$scratch/out.zip" >/dev/null || { echo "$name: archive does not test" >&2; exit 1; }
  rm -rf "$scratch/unpacked" && mkdir "$scratch/unpacked"
  (cd "$scratch/unpacked" && 7zz x -y -bso0 -bsp0 "$scratch/out.zip" >/dev/null)
  diff -r -q "$work" "$scratch/unpacked" >/dev/null || { echo "$name: unpacked files differ" >&2; exit 1; }
  awk -v n="$name" -v p="$pack" -v b="$bytes" -v t="$text" \
    'BEGIN { printf "%-46s %8.2f %12d %9.3f %12.2f %14.1f\n", n, p, b, b / t, p + b * 8 / 10000000, (p + b * 8 / 33600) / 60 }'
done
