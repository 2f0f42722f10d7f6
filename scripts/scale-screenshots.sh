#!/usr/bin/env bash
# The game at a desktop's scale, for the README: an Xvfb of the given size whose X resources
# say Xft.dpi as a desktop scaled to DPI / 96 sets it, the game started on it, and a
# screenshot of its first round. Needs the native build.
# Usage: scripts/scale-screenshots.sh WIDTHxHEIGHT DPI [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=$1 dpi=$2
out=${3:-$root/docs/screenshots/scale}
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb :92 -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:92 XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
sleep 1
# As xrdb -merge leaves it.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
(cd "$build/dist" && exec ./wispvire) &
pids+=($!)
sleep 4
xdotool mousemove 10 10 click 1
sleep 4
import -window root "$out/${size}-dpi${dpi}-wave.png"
xdotool key Escape key Escape
echo "screenshots in $out"
