#!/usr/bin/env bash
# Instructions per console frame, counted by callgrind (the machine is
# shared, so wall-clock rates are noise): the libretro core's retro_run as
# bench_libretro calls it, against the app's headless frame, on the demo.
# Each program runs N and 2N frames; the difference over N leaves start-up
# and exit out. Two pairings do the same work:
#   one frame in ten drawn: the core with the frontend's video off for nine
#     frames in ten, and zebwin --benchmark (batches of ten, the last drawn);
#   every frame drawn: the core as a frontend plays, and zebwin --headless
#     (one console frame per engine frame at 75 per second; the console's
#     75.47 puts one undrawn frame in about 160).
# Usage: bench/libretro/callgrind.sh BUILD_DIR [N]   (default N = 300)
set -euo pipefail
BUILD=$(cd "${1:?usage: $0 BUILD_DIR [N]}" && pwd)
N=${2:-300}
DEMO="$BUILD/cartridges/demo.ws"
CORE="$BUILD/libretro/zebwin_libretro.so"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
cd "$OUT"  # the app writes its log in the working folder

# Instructions callgrind counted for one run; @N in the arguments becomes
# the frame count.
count() {
  local frames=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$OUT/cg.out" "${@//@N/$frames}" >/dev/null 2>"$OUT/log"
  sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$OUT/log"
}

per_frame() {
  local name=$1
  shift
  local one two
  one=$(count "$N" "$@")
  two=$(count $((2 * N)) "$@")
  printf '%-44s %9d instructions per frame\n' "$name" $(( (two - one) / N ))
}

echo "== one frame in ten drawn"
per_frame "libretro core, retro_run" "$BUILD/bench/libretro/bench_libretro" "$CORE" "$DEMO" @N 10
per_frame "zebwin --benchmark" "$BUILD/app/zebwin" --no-sound "$DEMO" --benchmark @N
echo "== every frame drawn"
per_frame "libretro core, retro_run" "$BUILD/bench/libretro/bench_libretro" "$CORE" "$DEMO" @N 1
per_frame "zebwin --headless (per engine frame)" "$BUILD/app/zebwin" --headless --save-dir "$OUT/saves" "$DEMO" \
  --frames @N
