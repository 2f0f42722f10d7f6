#!/usr/bin/env bash
# Builds the .deb from the build folder into a throw-away folder and checks what it declares
# and what it holds. Installing it is left to people: it would change the machine.
#   check_deb.sh <build folder>
# The layout comes from the environment, as for install_and_launch.sh.
set -euo pipefail
build=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run 'make deps'"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack failed"
}
debs=("$work"/wispvire_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one wispvire_*.deb, got: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = wispvire ] || fail "package name is $(field Package)"
[ "$(field Version)" = "$WV_VERSION" ] || fail "version is $(field Version), not $WV_VERSION"
[ "$(field Section)" = games ] || fail "section is $(field Section)"
[ "$(field Maintainer)" = "Wispvire developers <dev@wispvire.invalid>" ] ||
  fail "maintainer is $(field Maintainer)"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries it links; its text needs no font installed.
for dep in libsdl2-2.0-0 libjpeg62-turbo libmpg123-0 libc6; do
  grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep"
done

dpkg-deb --contents "$deb" >"$work/contents"
mode_of() { awk -v p="./usr/$1" '$NF == p { print $1 }' "$work/contents"; }
[ "$(mode_of "$WV_LAUNCHER")" = -rwxr-xr-x ] || fail "launcher missing or not 0755"
[ "$(mode_of "$WV_BINARY")" = -rwxr-xr-x ] || fail "binary missing or not 0755"
for f in "$WV_DATA/MEDIA/GFX/Menu.bmp" "$WV_DATAROOT/applications/$WV_DESKTOP" \
  "$WV_DATAROOT/icons/hicolor/256x256/apps/wispvire.png" \
  "$WV_DATAROOT/icons/hicolor/48x48/apps/wispvire.png" \
  "$WV_DATAROOT/metainfo/$WV_METAINFO" "$WV_DATAROOT/doc/wispvire/copyright"; do
  [ "$(mode_of "$f")" = -rw-r--r-- ] || fail "$f missing or not 0644"
done
if awk '{ print $2 }' "$work/contents" | grep -v '^root/root$' | grep -q .; then
  fail "files not owned by root"
fi
grep -q "\./usr/$WV_DATA/MEDIA/SND/.*\.mp3$" "$work/contents" || fail "no sounds in the package"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, $(grep -c -v '/$' "$work/contents") files"
