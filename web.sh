#!/usr/bin/env bash
# The web page: zebwin compiled to WebAssembly with Debian's emscripten.
#   ./web.sh              install what is missing, build into build/web/
#   ./web.sh serve [PORT] the same, then serve build/web/ on 127.0.0.1:PORT
#                         (default 8000) until Ctrl+C
# build/web/ holds index.html, its scripts, zebwin.js, zebwin.wasm and the
# demo: any static web server can serve it.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
BUILD="$ROOT/build/wasm"
OUT="$ROOT/build/web"

usage() {
  echo "usage: $0 [serve [PORT]]" >&2
  exit 2
}

mode=build
port=8000
case "${1:-}" in
  "" | build) [ $# -le 1 ] || usage ;;
  serve)
    mode=serve
    [ $# -le 2 ] || usage
    port=${2:-8000}
    [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || {
      echo "web.sh: the port must be a number from 1 to 65535, got '$port'" >&2
      exit 2
    }
    ;;
  *) usage ;;
esac

. "$ROOT/tools/deps.sh"
zeb_install_deps web

# emscripten's JavaScript tools look for their node modules (acorn) there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DZEB_WEB_DIR="$OUT" "${launcher[@]}" >/dev/null
fi
cmake --build "$BUILD"

wasm="$OUT/zebwin.wasm"
js="$OUT/zebwin.js"
echo "web.sh: built $OUT"
printf '  zebwin.wasm %s bytes (%s gzipped), zebwin.js %s bytes (%s gzipped)\n' \
  "$(stat -c %s "$wasm")" "$(gzip -9c "$wasm" | wc -c)" "$(stat -c %s "$js")" "$(gzip -9c "$js" | wc -c)"

if [ "$mode" = serve ]; then
  echo "web.sh: serving $OUT at http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$OUT"
fi
