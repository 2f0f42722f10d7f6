#!/usr/bin/env bash
# Cross-builds tests/windows/probe.cpp against the static libraries of
# scripts/windows-deps.sh and runs it under Wine, in a fresh Wine prefix on Xvfb.
#   scripts/windows-probe.sh [PREFIX_DIR [BUILD_DIR]]
# (defaults: build-win/deps and build-win/probe in the source tree). Fails when a check of
# the probe fails, or when the .exe imports a DLL that Windows itself does not provide:
# a MinGW runtime or one of the libraries, which must all be linked in.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=$(cd "${1:-$ROOT/build-win/deps}" && pwd)
BUILD=${2:-$ROOT/build-win/probe}
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
JOBS=${JOBS:-1}
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)

# Windows' own DLLs that the SDL, libmpg123 and libjpeg of the deps prefix import.
SYSTEM_DLLS='^(kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|version|advapi32|setupapi|shell32|shlwapi|msvcrt)\.dll$'

logged() {
  local log=$BUILD/$1.log
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 25 "$log" >&2
    echo "error: failed: $* (full log: $log)" >&2
    exit 1
  fi
}

echo "== probe: cross-build with cmake/mingw-w64-x86_64.cmake"
logged configure cmake -S "$ROOT/tests/windows" -B "$BUILD" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DWV_DEPS_PREFIX="$PREFIX" \
  -DCMAKE_BUILD_TYPE=Release
logged build cmake --build "$BUILD" -j "$JOBS"
EXE=$BUILD/probe.exe

echo "== probe: the MP3 tone it decodes, encoded on this machine by LAME"
logged write-tone g++ -std=c++20 -O2 -I"$ROOT" "$ROOT/tests/windows/write_tone.cpp" -lmp3lame \
  -o "$BUILD/write_tone"
read -r -a TONE_ARGS < <(cd "$BUILD" && ./write_tone tone.mp3)

echo "== probe: size $(stat -c %s "$EXE") bytes; DLLs it imports:"
mapfile -t DLLS < <(x86_64-w64-mingw32-objdump -p "$EXE" | sed -n 's/^[[:space:]]*DLL Name: //p')
printf '   %s\n' "${DLLS[@]}"
foreign=()
for d in "${DLLS[@]}"; do
  grep -qiE "$SYSTEM_DLLS" <<<"$d" || foreign+=("$d")
done

echo "== probe: run under Wine (fresh WINEPREFIX, Xvfb)"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap '"$WINESERVER" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# One X server for both: wineboot starts the wineserver that the probe then uses. The
# wineserver ends before the X server does, so no Wine process sees its display vanish.
rc=0
# shellcheck disable=SC2016  # the inner script expands its own arguments
xvfb-run -a bash -c 'cd "$3" && "$1" wineboot -i && { "$1" probe.exe "${@:4}"; rc=$?; }
  "$2" -k; exit "${rc:-1}"' _ "$WINE" "$WINESERVER" "$BUILD" "${TONE_ARGS[@]}" \
  >"$BUILD/run.log" 2>&1 || rc=$?
tr -d '\r' <"$BUILD/run.log" | sed 's/^/   /'
echo "== probe: exit code $rc"

if [ ${#foreign[@]} -gt 0 ]; then
  echo "error: probe.exe imports DLLs Windows does not provide: ${foreign[*]}" >&2
  exit 1
fi
[ "$rc" -eq 0 ] || { echo "error: the probe failed under Wine" >&2; exit 1; }
echo "probe: passed"
