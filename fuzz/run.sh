#!/usr/bin/env bash
# Builds and runs one libFuzzer target on a copy of its seed corpus and its
# saved findings, for SECONDS seconds. Exits nonzero on a finding.
# Usage: fuzz/run.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
#        fuzz/run.sh --list
#        fuzz/run.sh --build      (every target, then exit)
# ZEB_FUZZ_SKIP_BUILD=1 runs what is built already (tools/fuzz_campaign.sh
# builds once and runs two targets at a time).
# TARGET: cartridge, cpu, image, text, link, state, battery, config, archive. Built in
# build/fuzz with clang-14.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
TARGETS="cartridge cpu image text link state battery config archive"
if [ "${1:-}" = --list ]; then echo $TARGETS; exit 0; fi
BUILD="$ROOT/build/fuzz"
configure() {
  CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEB_FUZZ=ON -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCH=OFF >/dev/null
}
if [ "${1:-}" = --build ]; then
  configure
  cmake --build "$BUILD" --target $(for t in $TARGETS; do echo "fuzz_$t"; done) -j2
  exit $?
fi
if [ $# -lt 2 ] || ! [[ " $TARGETS " == *" $1 "* ]] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [LIBFUZZER OPTIONS...]   (TARGET one of: $TARGETS)" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
if [ "${ZEB_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  configure
  cmake --build "$BUILD" --target "fuzz_$target" -j2
fi

# New inputs go to a scratch copy; the seeds in the repo stay as they are.
work="$BUILD/corpus-$target"
mkdir -p "$work"
for dir in "$ROOT/fuzz/corpus/$target" "$ROOT/fuzz/regressions/$target"; do
  [ -d "$dir" ] && find "$dir" -maxdepth 1 -type f -exec cp -n {} "$work"/ \;
done
# A finding is written here as crash-*, timeout-* or oom-*; the harnesses
# change their working directory, so the prefix is absolute.
artifacts="$BUILD/findings-$target"
mkdir -p "$artifacts"
dict=()
[ -f "$ROOT/fuzz/$target.dict" ] && dict=(-dict="$ROOT/fuzz/$target.dict")

cd "$BUILD"
status=0
"$BUILD/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 "${dict[@]}" "$@" "$work" || status=$?
if [ $status -ne 0 ]; then
  echo "fuzz/run.sh: fuzz_$target found a problem; the input is in $artifacts/." >&2
  echo "Replay it with: $BUILD/fuzz/fuzz_$target FILE" >&2
  echo "Once fixed, keep it as a regression test: copy it into fuzz/regressions/$target/." >&2
fi
exit $status
