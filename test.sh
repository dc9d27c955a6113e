#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build (assertions on) and the whole ctest suite;
#   2. the same suite built with AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. each fuzz target for a short, bounded time on its seed corpus.
# Exits nonzero when any stage fails. This full run is what CI runs.
#
# ./test.sh --quick is the loop while changing code: stage 1 alone, without
# the valgrind runs (label valgrind), so it is the incremental build plus
# the unit, cartridge and window tests.
# ZEB_SKIP_SANITIZE=1 / ZEB_SKIP_FUZZ=1 leave out stages 2 and 3;
# ZEB_FUZZ_SECONDS changes the 30 seconds each fuzz target runs.
set -uo pipefail
cd "$(dirname "$0")"

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
. tools/deps.sh
zeb_install_deps test || exit 1
zeb_install_retroarch || exit 1

status=0
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g")

echo "=== build and test"
cmake -S . -B build/test "${flags[@]}" >/dev/null || exit 1
cmake --build build/test || exit 1
if [ $quick = 1 ]; then
  ctest --test-dir build/test --output-on-failure -j2 -LE valgrind
  exit $?
fi
ctest --test-dir build/test --output-on-failure -j2 || status=1

if [ "${ZEB_SKIP_SANITIZE:-0}" != 1 ]; then
  echo "=== sanitizer build and test"
  cmake -S . -B build/asan "${flags[@]}" -DZEB_SANITIZE=ON -DZEB_BUILD_BENCH=OFF >/dev/null || exit 1
  cmake --build build/asan || exit 1
  # valgrind cannot run sanitized binaries; the host's X and SDL libraries
  # keep a few allocations for the process's life.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j2 -LE valgrind || status=1
fi

if [ "${ZEB_SKIP_FUZZ:-0}" != 1 ] && [ -x fuzz/run.sh ]; then
  echo "=== fuzz smoke runs"
  for target in $(fuzz/run.sh --list); do
    echo "--- fuzz_$target"
    # libFuzzer's progress lines are noise here; its summary and any finding stay.
    fuzz/run.sh "$target" "${ZEB_FUZZ_SECONDS:-30}" 2>&1 |
      grep -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)|^[[:space:]]+NEW_FUNC' || status=1
  done
fi

exit $status
