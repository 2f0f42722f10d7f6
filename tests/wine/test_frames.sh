#!/bin/sh
# The scripted game (tests/web/FrameScript.cpp) built for Windows and run under Wine must
# print the same frame hashes, line for line, as the native one: the core computes the same
# pixels with MinGW's compiler and C runtime as with the native ones.
#   test_frames.sh WIN_BUILD NATIVE_FRAME_SCRIPT NATIVE_DIST      (exit 77: no Windows build)
set -u
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
SCRIPT_EXE=$1/test/wv_frame_script.exe
[ -f "$SCRIPT_EXE" ] && [ -d "$1/dist" ] || {
  echo "skipped: no $SCRIPT_EXE ('make windows' builds it)"
  exit 77
}
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all HOME="$WINEPREFIX"
trap '"$WINESERVER" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
"$WINE" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
native=$(cd "$3" && "$2") || { echo "the native script failed"; exit 1; }
windows=$(cd "$1/dist" && "$WINE" "$SCRIPT_EXE" | tr -d '\r') || { echo "the Windows script failed"; exit 1; }
if [ "$native" != "$windows" ]; then
  echo "the frames differ"
  printf '%s\n' "$native" >"$WINEPREFIX/native.txt"
  printf '%s\n' "$windows" >"$WINEPREFIX/windows.txt"
  diff "$WINEPREFIX/native.txt" "$WINEPREFIX/windows.txt"
  exit 1
fi
printf '%s\n' "$native" | wc -l | xargs echo "same frames, lines:"
