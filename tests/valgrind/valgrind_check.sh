#!/usr/bin/env bash
# valgrind_check.sh VALGRIND RUNNER CARTRIDGE SHORT LONG
# Runs the cartridge SHORT and then LONG frames under memcheck. Fails on any
# memory error or lost block, and when what is left allocated at exit (still
# reachable or possibly lost) differs between the two runs: memory that
# grows with the run length.
set -uo pipefail
valgrind=$1 runner=$2 cart=$3 short=$4 long=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  "$valgrind" --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=definite,indirect --track-origins=yes --num-callers=30 \
    --log-file="$work/$1.log" "$runner" "$cart" "$1"
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL: $1 frames under valgrind exited with $rc"
    cat "$work/$1.log"
    exit 1
  fi
}

# Bytes and blocks of one leak kind, e.g. "still reachable: 1,024 bytes in 3 blocks".
left() {
  grep -E "$2:" "$work/$1.log" | sed -E 's/.*: ([0-9,]+) bytes in ([0-9,]+) blocks.*/\1 bytes in \2 blocks/' | tr -d ','
}

run "$short"
run "$long"
status=0
for kind in "definitely lost" "indirectly lost" "possibly lost" "still reachable"; do
  a=$(left "$short" "$kind") b=$(left "$long" "$kind")
  echo "$kind: ${a:-none} after $short frames, ${b:-none} after $long"
  if [ "$a" != "$b" ]; then
    echo "FAIL: $kind grows with the run length"
    status=1
  fi
done
grep -E "ERROR SUMMARY" "$work/$long.log"
[ $status -eq 0 ] || cat "$work/$long.log"
exit $status
