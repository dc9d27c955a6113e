#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each once.
# Usage: bench/run.sh            (all)      bench/run.sh frames|cpu|machine|draw2d|rewind|app|drawn|libretro|saves|web
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/deps.sh"
zeb_install_deps test
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEB_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target bench_frames bench_cpu bench_machine bench_draw2d bench_rewind zebwin cartridges \
  bench_cartridges bench_libretro bench_saves

which=${1:-all}
run() { [ "$which" = all ] || [ "$which" = "$1" ]; }
if run frames; then
  echo "== whole machine without a window: CPU-bound, idle and demo cartridges, median of 5"
  "$BUILD/bench/frames/bench_frames" 10000
fi
if run cpu; then
  echo "== CPU alone on the CPU-bound cartridge (console frames of 159 x 256 cycles)"
  "$BUILD/bench/cpu/bench_cpu" "$BUILD/cartridges/cpubench.ws" 20000
fi
if run machine; then
  echo "== whole machine line by line, every frame drawn"
  "$BUILD/bench/machine/bench_machine" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
if run draw2d; then
  echo "== the emulator's per-frame draw: texture of 224 x 144 scaled into 320 x 240"
  "$BUILD/bench/draw2d/bench_draw2d" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
if run rewind; then
  echo "== rewind's history and run-ahead on the machine alone, every frame drawn, fastest of 5"
  "$BUILD/bench/rewind/bench_rewind"
fi
if run app; then
  echo "== zebwin on the demo cartridge, flat out without a window"
  (cd "$BUILD/run" && "$BUILD/app/zebwin" --benchmark 10000)
fi
if run drawn; then
  echo "== zebwin on both CPU-bound cartridges, flat out without a window, every frame drawn and shown"
  "$ROOT/bench/drawn.sh" "$BUILD" 20000
fi
if run libretro; then
  echo "== the libretro core's retro_run on the demo, flat out, every frame shown"
  "$BUILD/bench/libretro/bench_libretro" "$BUILD/libretro/zebwin_libretro.so" "$BUILD/cartridges/demo.ws" 10000
  echo "== instructions per frame: the core's retro_run against the app's headless frame (callgrind)"
  "$ROOT/bench/libretro/callgrind.sh" "$BUILD"
fi
if run saves; then
  echo "== a busy game's 512 KiB battery memory: each frame's cost and the write's, on the real clock"
  "$BUILD/bench/saves/bench_saves" 30
fi
if run web; then
  echo "== the web page in headless Chromium: navigation to the demo's first picture"
  "$ROOT/web.sh" >/dev/null
  node "$ROOT/bench/web/startup.mjs" "$ROOT/build/web"
fi
