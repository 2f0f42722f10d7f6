#!/usr/bin/env bash
# Installs the build (or unpacks a release's .deb) into a throw-away prefix, checks the
# layout and the desktop metadata, then starts the installed game through a symlink on the
# PATH from an unrelated folder, on a virtual screen, waits for the menu and quits it with Esc.
#   install_and_launch.sh <build folder>
# WV_INSTALL_FROM, when it names a wispvire_*.deb, takes the package in place of the build.
# The layout comes from the environment: WV_LAUNCHER, WV_BINARY, WV_DATA, WV_DATAROOT and
# WV_METAINFO, all relative to the prefix, WV_DESKTOP and WV_VERSION (set by the ctest that
# runs this).
set -euo pipefail
build=${WV_INSTALL_FROM:-$1}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cmake Xvfb xdotool import convert identify desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run 'make deps'"
done

work=$(mktemp -d)
game=
xvfb=
cleanup() {
  [ -z "$game" ] || kill "$game" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ $build == *.deb ]]; then
  # The package's files as dpkg would lay them out below /usr.
  dpkg-deb -x "$build" "$work/root" || fail "dpkg-deb could not unpack $build"
  prefix=$work/root/usr
  WV_VERSION=$(dpkg-deb --field "$build" Version)
else
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
    cat "$work/install.log"
    fail "cmake --install failed"
  }
fi

# ---- layout ----
share=$prefix/$WV_DATAROOT
[ -x "$prefix/$WV_LAUNCHER" ] || fail "launcher $WV_LAUNCHER missing or not executable"
[ -x "$prefix/$WV_BINARY" ] || fail "game binary $WV_BINARY missing or not executable"
head -c 2 "$prefix/$WV_LAUNCHER" | grep -q '#!' || fail "launcher is not a script"
for f in GFX/Menu.bmp GFX/BlackBackGround.jpg GFX/BlueDuck.bmp; do
  [ -s "$prefix/$WV_DATA/MEDIA/$f" ] || fail "MEDIA/$f not installed"
done
ls "$prefix/$WV_DATA/MEDIA/SND/"*.mp3 >/dev/null 2>&1 || fail "no sounds under MEDIA/SND"
for size in 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/wispvire.png
  [ -f "$icon" ] || fail "icon ${size}x${size} missing"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "icon $icon is not ${size}px"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/wispvire.svg" || fail "scalable icon missing"
[ -f "$share/doc/wispvire/copyright" ] || fail "copyright file missing"

# Everything installed belongs to one of the game's folders: a stray install rule shows here.
allowed="^($WV_LAUNCHER|$WV_BINARY|$WV_DATA/MEDIA/(GFX|SND)/[^/]+|$WV_DATAROOT/(applications/${WV_DESKTOP//./\\.}|icons/hicolor/[^/]+/apps/wispvire\.(png|svg)|metainfo/$WV_METAINFO|doc/wispvire/copyright))$"
stray=$(cd "$prefix" && find . -type f -printf '%P\n' | grep -Ev "$allowed" || true)
[ -z "$stray" ] || fail "unexpected installed files: $stray"

# ---- metadata ----
desktop-file-validate "$share/applications/$WV_DESKTOP" || fail "desktop entry invalid"
appstreamcli validate --no-net "$share/metainfo/$WV_METAINFO" || fail "metainfo invalid"
grep -qx 'Exec=wispvire' "$share/applications/$WV_DESKTOP" || fail "Exec is not wispvire"
grep -qx 'Icon=wispvire' "$share/applications/$WV_DESKTOP" || fail "Icon is not wispvire"

# The version, answered before any window: no display is needed.
version=$(env -u DISPLAY "$prefix/$WV_LAUNCHER" --version) || fail "--version failed"
[ "$version" = "Wispvire $WV_VERSION" ] || fail "--version says '$version', not 'Wispvire $WV_VERSION'"

# ---- start it as a user would: by name, from somewhere else ----
mkdir "$work/bin" "$work/elsewhere"
ln -s "$prefix/$WV_LAUNCHER" "$work/bin/wispvire"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")

(cd "$work/elsewhere" && PATH="$work/bin:$PATH" SDL_AUDIODRIVER=dummy exec wispvire) \
  >"$work/game.log" 2>&1 &
game=$!

# The menu is up once the sky above the title is the dark menu backdrop (an empty form is
# light grey) and the screen as a whole is not one flat colour.
shows_menu() {
  import -window root "$work/screen.png" 2>/dev/null || return 1
  local sky spread
  sky=$(convert "$work/screen.png" -crop 400x100+312+40 -colorspace Gray -format '%[fx:mean]' info:)
  spread=$(convert "$work/screen.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  echo "sky brightness $sky, screen spread $spread"
  awk -v k="$sky" -v s="$spread" 'BEGIN { exit !(k < 0.15 && s > 0.05) }'
}
shown=no
for _ in $(seq 40); do
  kill -0 "$game" 2>/dev/null || { cat "$work/game.log"; fail "the game ended before its menu showed"; }
  if shows_menu; then
    shown=yes
    break
  fi
  sleep 0.25
done
[ "$shown" = yes ] || { cat "$work/game.log"; fail "no menu on the screen within 10 seconds"; }

xdotool key Escape
for _ in $(seq 50); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game" 2>/dev/null && fail "the game is still running 5 seconds after Esc"
status=0
wait "$game" || status=$?
game=
[ "$status" -eq 0 ] || { cat "$work/game.log"; fail "the game exited with $status after Esc"; }
echo "installed, validated, started from $work/elsewhere and quit with Esc"
