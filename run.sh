#!/usr/bin/env bash
# Installs what is missing, builds the Release program and starts it.
# Usage: ./run.sh [options] [cartridge]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/tools/deps.sh"
zeb_install_deps run

BUILD="$ROOT/build/release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target zebwin

exec "$BUILD/app/zebwin" "$@"
