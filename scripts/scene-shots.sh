#!/usr/bin/env bash
# Screenshots of every scene at the logical heights a phone or a small window may give, in
# the 16:9 shape and in a phone's 2.16:1, to see where the layout stops being whole (the
# floor, kMinLogicalHeight in platform/canvas/Scale.h). Needs the native build
# (wv_scene_shots and the media). Usage: scripts/scene-shots.sh [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
out=${1:-$build/scene-shots}
mkdir -p "$out"
cd "$build/dist"
for height in 360 390 480 540 600 720; do
  for shape in 16:9 2.16:1; do
    width=$(awk -v h="$height" -v s="$shape" 'BEGIN { split(s, r, ":"); printf "%d", h * r[1] / r[2] + 0.5 }')
    "$build/tests/e2e/wv_scene_shots" "$width" "$height" "$out"
  done
done
echo "scene shots in $out"
