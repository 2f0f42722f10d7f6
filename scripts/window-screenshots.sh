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
. "$root/scripts/xvfb-session.sh"
start_xvfb 91 1920x1080
openbox >/dev/null 2>&1 &
keep_pid $!
sleep 1
xsetroot -solid '#3a5f7d'
(cd "$build/dist" && exec ./wispvire --windowed) &
keep_pid $!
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
