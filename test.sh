#!/usr/bin/env bash
# Installs what is missing, builds with assertions on and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
zeb_install_deps test

BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" >/dev/null
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure -j2
