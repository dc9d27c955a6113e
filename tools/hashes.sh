#!/usr/bin/env bash
# Hashes of what every cartridge the build assembled shows and plays, on both
# models and both sound outputs (tools/wshash), and through the application
# (zebwin --headless: the WAV it writes and its last screen). Two runs of
# this on builds that should behave alike must print the same lines:
#   tools/hashes.sh build/test > before.txt; ...; tools/hashes.sh build/test | diff before.txt -
# Usage: tools/hashes.sh BUILD_DIR [FRAMES (default 1200)]
set -euo pipefail
build=$(cd "${1:?usage: tools/hashes.sh BUILD_DIR [FRAMES]}" && pwd)
frames=${2:-1200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nobody's key map or settings: the runs see only what they are given.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
carts=$(find "$build/cartridges" "$build/tests/carts" -maxdepth 1 \( -name '*.ws' -o -name '*.wsc' \) | sort)
[ -n "$carts" ] || { echo "hashes.sh: no cartridges under $build" >&2; exit 1; }
for cart in $carts; do
  name=${cart#"$build"/}
  for model in mono color; do
    for output in headphones speaker; do
      extra=""
      [ "$output" = speaker ] && extra=speaker
      echo "$name $model $output $("$build/tools/wshash" "$cart" "$frames" "$model" $extra)"
    done
  done
  # The application: engine frames at 75 a second on a virtual clock, some
  # of them running two console frames, and its own sound and picture path.
  for model in mono color; do
    (cd "$work" && "$build/app/zebwin" --headless --model "$model" --frames "$frames" --save-dir "$work/saves" \
        --wav "$work/out.wav" --screenshot "$work/out.png" "$cart" >/dev/null)
    echo "$name $model app wav $(sha256sum < "$work/out.wav" | cut -c1-16) screen $(sha256sum < "$work/out.png" | cut -c1-16)"
    rm -rf "$work/saves" "$work/out.wav" "$work/out.png"
  done
done
