#!/usr/bin/env bash
# The D command through the line on five boards, each against cat of its own
# message bases and indexes in the same run, and the door's peak memory; then
# the start to the first pause and the key echo on the first board.
# Arguments go to every twline bench run (e.g. --pairs 9 --dir /var/tmp;
# --against PATH times another door in the same pairs, its ratio beside).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
cmake --build build-bench --target twline tarnwick -- -j8 >/dev/null

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

cases=(
  "board|--conferences 20 --messages 2500 --lines 20"
  "fewer|--conferences 20 --messages 250 --lines 20"
  "larger|--conferences 20 --messages 2500 --lines 200 --keys 0"
  "personal|--conferences 20 --messages 2500 --lines 20 --caller sysop --keys 0"
  "conferences|--conferences 1000 --messages 5 --lines 20 --keys 0"
)
for c in "${cases[@]}"; do
  name=${c%%|*}
  # shellcheck disable=SC2086
  build-bench/bin/twline bench ${c#*|} "$@" >"$results/$name"
  echo "$name: $(grep -E '^  ratio' "$results/$name" | sed 's/^ *//')" >&2
done

# value BOARD KEY [N]: the Nth (1) figure of that name; with --against the second is the other door's.
value() {
  awk -v k="  $2:" -v n="${3:-1}" 'index($0, k) == 1 && ++seen == n { sub(/^  [^:]*: +/, ""); print $1; exit }' \
    "$results/$1"
}
against=""
for a in "$@"; do [ "$a" = "--against" ] && against=yes; done

printf '%-12s %-26s %8s %8s %7s %10s' board "size" "D s" "cat s" ratio "peak MiB"
[ -n "$against" ] && printf ' %14s %12s' "against ratio" "D / against"
echo
for c in "${cases[@]}"; do
  name=${c%%|*}
  printf '%-12s %-26s %8s %8s %7s %10s' "$name" "$(grep -E '^  board:' "$results/$name" | sed 's/^  board: *//')" \
    "$(value "$name" "D s")" "$(value "$name" "cat s")" "$(value "$name" "ratio D/cat")" "$(value "$name" "door peak MiB")"
  [ -n "$against" ] && printf ' %14s %12s' "$(value "$name" "ratio D/cat" 2)" "$(value "$name" "D / D against")"
  echo
done
echo "first pause: $(value board "first pause ms") ms; key echo: $(value board "key echo ms") ms"
echo "Goal: ratio 1.2 or less on the first board."
