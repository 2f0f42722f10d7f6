#!/usr/bin/env bash
# The game in a window on a desktop, for the README: Openbox on an Xvfb of 1920 x 1080, the
# game started with --windowed at the size it chooses, then a game started and its window
# dragged larger; a screenshot of the screen at each size. Needs the native build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
out=${1:-$root/docs/screenshots/window}
bash "$root/scripts/deps.sh" openbox x11-xserver-utils
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb :91 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=:91 XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
sleep 1
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
xsetroot -solid '#3a5f7d'
(cd "$build/dist" && exec ./wispvire --windowed) &
pids+=($!)
window=$(xdotool search --sync --name '^Wispvire$' | head -1)
sleep 3
import -window root "$out/window-default.png"
# A game started with a click in the window, then the window dragged larger, as a player
# would: 1600 x 900 still holds the frame only shrunk.
xdotool mousemove --window "$window" 700 600 click 1
sleep 1
xdotool windowsize "$window" 1600 900
xdotool windowmove "$window" 120 60
sleep 5
import -window root "$out/window-1600x900.png"
xdotool key --window "$window" Escape
echo "screenshots in $out"
