#!/usr/bin/env bash
# Builds the fuzz seed corpus in OUT (default build-fuzz/corpus): small files of every
# layout written by fuzz_make_seeds, the game's generated MEDIA, and the saved
# regressions. The "any" target's inputs are the same files behind a selector byte.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
seeder="${1:?usage: make_seeds.sh SEEDER [OUT] [MEDIA]}"
out="${2:-$here/../build-fuzz/corpus}"
media="${3:-$here/../build/dist/MEDIA}"

rm -rf "$out"
mkdir -p "$out"/{bmp,jpeg,mp3,any}
"$seeder" "$out"
if [ -d "$media" ]; then
  find "$media" -iname '*.bmp' -exec cp {} "$out/bmp/" \;
  find "$media" -iname '*.jpg' -exec cp {} "$out/jpeg/" \;
  find "$media" -iname '*.mp3' -exec cp {} "$out/mp3/" \;
else
  echo "make_seeds.sh: no MEDIA at $media (run 'make build' first); generated seeds only" >&2
fi
for kind in bmp jpeg mp3; do
  cp -r "$here/regressions/$kind/." "$out/$kind/" 2>/dev/null || true
done
# Selector bytes as fuzz_any reads them: 0 BMP, 1 JPEG, 2 MP3.
selector=0
for kind in bmp jpeg mp3; do
  for f in "$out/$kind"/*; do
    [ -f "$f" ] || continue
    { printf "\\x0$selector"; cat "$f"; } > "$out/any/$kind-$(basename "$f")"
  done
  selector=$((selector + 1))
done
cp -r "$here/regressions/any/." "$out/any/" 2>/dev/null || true
for kind in bmp jpeg mp3 any; do
  echo "seeds for $kind: $(find "$out/$kind" -type f | wc -l)"
done
