#!/usr/bin/env bash
# Builds and runs one libFuzzer target on a copy of its seed corpus.
# Usage: fuzz/run.sh TARGET SECONDS     (TARGET: cartridge, cpu, image, text)
#        fuzz/run.sh --list
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGETS="cartridge cpu image text"
if [ "${1:-}" = --list ]; then echo $TARGETS; exit 0; fi
if [ $# -ne 2 ] || ! [[ " $TARGETS " == *" $1 "* ]] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh TARGET SECONDS   (TARGET one of: $TARGETS)" >&2
  exit 2
fi
target=$1 seconds=$2
BUILD="$ROOT/build/fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEB_FUZZ=ON -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target "fuzz_$target"

# New inputs go to a scratch copy; the seeds in the repo stay as they are.
work="$ROOT/build/fuzz/corpus-$target"
mkdir -p "$work"
cp -n "$ROOT/fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true
# A finding is written here as crash-*, timeout-* or oom-*; the harnesses may
# change their working directory, so the prefix is absolute.
artifacts="$BUILD/findings-$target"
mkdir -p "$artifacts"
cd "$BUILD"
exec "$BUILD/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "$work"
