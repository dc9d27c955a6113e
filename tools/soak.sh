#!/usr/bin/env bash
# The long soak under AddressSanitizer and UndefinedBehaviorSanitizer: every
# cartridge we build played for FRAMES console frames (default 20,000) with
# random buttons, states saved and loaded at random moments (each load must
# replay the frames that followed its save) and resets now and then. Any
# sanitizer report or leak fails it. ctest runs the same test shorter.
# Usage: tools/soak.sh [FRAMES]     (builds in build/asan, as test.sh does)
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
frames=${1:-20000}
if ! [[ "$frames" =~ ^[0-9]+$ ]] || [ "$frames" -eq 0 ]; then
  echo "usage: tools/soak.sh [FRAMES]" >&2
  exit 2
fi
cd "$ROOT" || exit 1
. tools/deps.sh
zeb_install_deps test || exit 1
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g" -DZEB_SANITIZE=ON -DZEB_BUILD_BENCH=OFF >/dev/null || exit 1
cmake --build build/asan --target test_soak || exit 1
echo "soak: $frames frames a cartridge under ASan and UBSan ($(uptime | sed 's/.*load/load/'))"
start=$SECONDS
ZEB_SOAK_FRAMES=$frames ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 \
  build/asan/tests/saves/test_soak
status=$?
echo "soak: exit $status after $((SECONDS - start)) s"
exit $status
