#!/usr/bin/env bash
# Checks a release's files as a player gets them: their checksums; the .deb unpacked as dpkg
# lays it out, started from the PATH to its menu; the Windows zip unpacked and its game
# started under Wine to the menu with its tune heard; the installer installed and uninstalled
# silently; the web zip served as a static site and played to its first menu frame. (The
# source archive is proved by `make release` itself, which builds everything from it.)
#   test-release.sh [release/<version>]     default: the newest release under release/
# Uses the test programs of the native build (BUILD, default build/, built with its tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${BUILD:-$root/build}")
dir=${1:-$(find "$root/release" -mindepth 1 -maxdepth 1 -type d ! -name work | sort -V | tail -n 1)}
[ -f "$dir/SHA256SUMS" ] || { echo "test-release: no release in '$dir' (make release makes one)" >&2; exit 1; }
dir=$(realpath "$dir")
version=$(basename "$dir")
work=$(mktemp -d /tmp/wispvire-release-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=()
step() {  # step NAME COMMAND...: runs one check, its output indented, and remembers a failure
  local name=$1
  shift
  echo "== $name"
  if "$@" 2>&1 | sed 's/^/   /'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    echo "ok: $name"
  else
    echo "FAILED: $name"
    failed+=("$name")
  fi
}

checksums() { (cd "$dir" && sha256sum --check --strict SHA256SUMS); }

deb_starts() {
  local deb=$dir/wispvire_${version}_amd64.deb
  [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || { echo "the .deb is not $version"; return 1; }
  # The layout the build's own install test expects, with the package in place of the build.
  WV_INSTALL_FROM=$deb ctest --test-dir "$build" --output-on-failure -R '^install_layout_and_launch$'
}

windows_zip_starts() {
  mkdir -p "$work/zip"
  python3 -m zipfile -e "$dir/Wispvire-$version-win64.zip" "$work/zip"
  local exe
  exe=$(find "$work/zip" -name wispvire.exe | head -n 1)
  [ -n "$exe" ] || { echo "no wispvire.exe in the zip"; return 1; }
  WV_E2E_GAME=$exe "$build/tests/wine/wispvire_wine_tests" \
    --gtest_filter='Screens/WineScreen.TheMenuShowsAndItsTuneIsHeard/1024x768'
}

installer_installs() { sh "$root/tests/wine/test_installer.sh" "$dir"; }

web_zip_plays() {
  mkdir -p "$work/web"
  python3 -m zipfile -e "$dir/wispvire-$version-web.zip" "$work/web"
  mv "$work/web/wispvire-$version-web" "$work/web/dist"
  /usr/bin/python3 "$root/tests/web/web_test.py" first --web-build "$work/web" \
    --native-frames "$build/tests/web/wv_frame_script" --native-dist "$build/dist"
}

step "checksums" checksums
step "the .deb installs and starts" deb_starts
step "the Windows zip starts under Wine" windows_zip_starts
step "the installer installs and uninstalls" installer_installs
step "the web zip serves and plays" web_zip_plays
if [ ${#failed[@]} -gt 0 ]; then
  printf 'test-release: %s failed\n' "${failed[@]}"
  exit 1
fi
echo "test-release: every file of $version checked"
