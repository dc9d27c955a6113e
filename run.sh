#!/usr/bin/env bash
# Installs what is missing, builds the Release program and starts it.
# Usage: ./run.sh [options] [cartridge]
# The program runs in build/release/run, where the build puts the demo
# cartridge at GAME/WSC/0171.ws; its log goes there too (--log).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
. "$ROOT/tools/deps.sh"
zeb_install_deps run

BUILD="$ROOT/build/release"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZEB_BUILD_TESTS=OFF -DZEB_BUILD_BENCH=OFF >/dev/null
# The libretro core is built beside the program (build/release/libretro/).
cmake --build "$BUILD" --target zebwin zebwin_libretro

# Paths the user gives are relative to where they started us.
args=()
expect=""
for a in "$@"; do
  if [ "$expect" = path ]; then args+=("$(realpath -m -- "$a")"); expect=""; continue; fi
  if [ "$expect" = value ]; then args+=("$a"); expect=""; continue; fi
  case "$a" in
    --screenshot|--wav|--save-dir|--state-dir|--log) args+=("$a"); expect=path ;;
    --frames|--fps|--scale|--keys|--benchmark|--volume|--rotate|--input) args+=("$a"); expect=value ;;
    --screenshot=*|--wav=*|--save-dir=*|--state-dir=*|--log=*) args+=("${a%%=*}=$(realpath -m -- "${a#*=}")") ;;
    -*) args+=("$a") ;;
    *) args+=("$(realpath -m -- "$a")") ;;
  esac
done

mkdir -p "$BUILD/run"
cd "$BUILD/run"
# The run folder's log; a --log of the user's comes later and wins.
exec "$BUILD/app/zebwin" --log "$BUILD/run/log.zeblog" "${args[@]+"${args[@]}"}"
