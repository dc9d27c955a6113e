#!/usr/bin/env bash
# valgrind_check.sh VALGRIND SHORT LONG COMMAND...
# Runs COMMAND under memcheck twice, with @FRAMES@ in its words replaced by
# SHORT and then by LONG, in a scratch directory of its own. Fails on any
# memory error or lost block, and when what is left allocated at exit (still
# reachable or possibly lost) differs between the two runs: memory that
# grows with the run length.
set -uo pipefail
valgrind=$1 short=$2 long=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

run() {
  local cmd=() word
  for word in "$@"; do cmd+=("${word//@FRAMES@/$frames}"); done
  "$valgrind" --tool=memcheck --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=definite,indirect --track-origins=yes --num-callers=30 \
    --log-file="$work/$frames.log" "${cmd[@]}" >"$work/$frames.out" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL: ${cmd[*]} under valgrind exited with $rc"
    cat "$work/$frames.out" "$work/$frames.log"
    exit 1
  fi
}

# Bytes and blocks of one leak kind, e.g. "still reachable: 1,024 bytes in 3 blocks".
left() {
  grep -E "$2:" "$work/$1.log" | sed -E 's/.*: ([0-9,]+) bytes in ([0-9,]+) blocks.*/\1 bytes in \2 blocks/' | tr -d ','
}

frames=$short run "$@"
frames=$long run "$@"
status=0
for kind in "definitely lost" "indirectly lost" "possibly lost" "still reachable"; do
  a=$(left "$short" "$kind") b=$(left "$long" "$kind")
  echo "$kind: ${a:-none} after $short, ${b:-none} after $long"
  if [ "$a" != "$b" ]; then
    echo "FAIL: $kind grows with the run length"
    status=1
  fi
done
grep -E "ERROR SUMMARY" "$work/$long.log"
[ $status -eq 0 ] || cat "$work/$long.log"
exit $status
