#!/usr/bin/env bash
# The game at a desktop's scale, for the README: an Xvfb of the given size whose X resources
# say Xft.dpi as a desktop scaled to DPI / 96 sets it, the game started on it, and
# screenshots of its menu and its first round. Needs the native build.
# Usage: scripts/scale-screenshots.sh WIDTHxHEIGHT DPI [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
size=$1 dpi=$2
out=${3:-$root/docs/screenshots/scale}
mkdir -p "$out"
. "$root/scripts/xvfb-session.sh"
start_xvfb 92 "$size" "$dpi"
(cd "$build/dist" && exec ./wispvire) &
keep_pid $!
sleep 4
import -window root "$out/${size}-dpi${dpi}-menu.png"
xdotool mousemove 10 10 click 1
sleep 4
import -window root "$out/${size}-dpi${dpi}-wave.png"
xdotool key Escape key Escape
echo "screenshots in $out"
