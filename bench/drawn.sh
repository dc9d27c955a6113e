#!/usr/bin/env bash
# The speed goal's measurement: zebwin flat out without a window on the two
# CPU-bound cartridges, sound synthesised and every console frame drawn and
# presented (--draw-every-frame). Five runs each; the median of the rate on
# the clock and of the rate on the processor time the run used (on a shared
# machine the clock also counts others' turns), with the machine's load.
# Then, unless QUICK=1, instructions per console frame counted by callgrind,
# which no load changes: N and 2N frames, the difference over N.
# Usage: bench/drawn.sh BUILD_DIR [FRAMES (default 20000)] [N (default 300)]
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_DIR [FRAMES] [N]}" && pwd)
FRAMES=${2:-20000}
N=${3:-300}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cd "$OUT"  # the app writes its log in the working folder
export XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
CARTS=(cpubench mixbench)

median() { sort -g | sed -n 3p; }

echo "load before: $(uptime | sed 's/.*load average: //')"
printf '%-10s %14s %14s   %s\n' cartridge "x real (clock)" "x real (cpu)" "five runs on the clock"
for cart in "${CARTS[@]}"; do
  : > "$OUT/clock"
  : > "$OUT/cpu"
  for _ in 1 2 3 4 5; do
    "$BUILD/app/zebwin" --benchmark "$FRAMES" --draw-every-frame "$BUILD/cartridges/$cart.ws" > "$OUT/run"
    sed -n 's/.*, \([0-9.]*\) x the console.*/\1/p' "$OUT/run" >> "$OUT/clock"
    sed -n 's/^ *\([0-9.]*\) x on the .*/\1/p' "$OUT/run" >> "$OUT/cpu"
  done
  printf '%-10s %14s %14s   %s\n' "$cart" "$(median < "$OUT/clock")" "$(median < "$OUT/cpu")" \
    "$(tr '\n' ' ' < "$OUT/clock")"
done
echo "load after:  $(uptime | sed 's/.*load average: //')"
[ "${QUICK:-0}" = 1 ] && exit 0

count() {
  valgrind --tool=callgrind --callgrind-out-file="$OUT/cg.out" "$BUILD/app/zebwin" --benchmark "$1" \
    --draw-every-frame "$2" >/dev/null 2>"$OUT/log"
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$OUT/log"
}
for cart in "${CARTS[@]}"; do
  one=$(count "$N" "$BUILD/cartridges/$cart.ws")
  two=$(count $((2 * N)) "$BUILD/cartridges/$cart.ws")
  printf '%-10s %9d instructions per console frame (callgrind)\n' "$cart" $(( (two - one) / N ))
done
