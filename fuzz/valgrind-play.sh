#!/usr/bin/env bash
# Plays the real game under valgrind on a virtual display: the menu, a one-duck game with
# clicks all over the field, Esc to the menu, a two-duck game, Esc, Esc to quit. Fails on
# any invalid access or definite leak in the game; the libraries' reachable blocks are
# not counted (valgrind.supp lists the few blocks lost inside GL and D-Bus). Slow (a few
# minutes), so not part of CI.
# Usage: valgrind-play.sh [BUILD]   (default build-robust; needs its wispvire and MEDIA)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build-robust}" && pwd)"
display=:77
log="$build/valgrind-play.log"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
game=
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cd "$build/dist"
valgrind --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --error-exitcode=1 --num-callers=30 --suppressions="$here/valgrind.supp" \
  --log-file="$log" ./wispvire &
game=$!

# Under valgrind the start takes a while: wait for the window, then for the menu to run.
xdotool search --sync --onlyvisible --name Wispvire >/dev/null
sleep 15
click() { xdotool mousemove "$1" "$2" click "$3"; sleep "${4:-0.3}"; }
play() {  # a game from the menu with mouse button $1, then shots at random places
  click 512 384 "$1" 8
  for _ in $(seq 40); do click $((RANDOM % 1000 + 10)) $((RANDOM % 600 + 20)) 1 0.4; done
}
play 1
xdotool key Escape
sleep 6
play 3
xdotool key Escape
sleep 6
xdotool key Escape
set +e
wait "$game"
status=$?
game=
set -e
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable" "$log" || true
echo "valgrind exit status $status (log: $log)"
exit $status
