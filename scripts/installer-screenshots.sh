#!/usr/bin/env bash
# Screenshots of the Windows installer's pages and the uninstaller's, for the README: the
# installer of a Windows build (make windows) under Wine, in a fresh prefix, on an Openbox
# desktop on Xvfb, its buttons pressed with xdotool as a player would press them. Each is the
# window with its frame, as a PNG of few colours.
#   scripts/installer-screenshots.sh [FOLDER]      default docs/screenshots/installer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win_build=${WIN_BUILD:-$root/build-win}
out=${1:-$root/docs/screenshots/installer}
setup=$(ls -t "$win_build"/Wispvire-*-setup.exe | head -n 1)  # the newest
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
bash "$root/scripts/deps.sh" openbox x11-xserver-utils
mkdir -p "$out"
. "$root/scripts/xvfb-session.sh"
trap 'WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true; cleanup' EXIT

start_xvfb 97 1024x768
# A player's name in the folders the pages show.
export WINEPREFIX=$work/prefix WINEDEBUG=-all HOME=$work USER=player
openbox >/dev/null 2>&1 &
keep_pid $!
sleep 1
xsetroot -solid '#3a5f7d'
"$wine" wineboot -i >/dev/null 2>&1

# shot WINDOW NAME: the window with Openbox's frame, once it has drawn.
shot() {
  sleep 1.5
  import -frame -window "$1" -colors 256 "$out/$2.png"
}
press() {  # press WINDOW KEY...
  xdotool windowactivate --sync "$1" key --clearmodifiers "${@:2}"
}
# Whether the window shows a welcome or finish page: the sky picture down its left side.
sky_at_left() {
  [ "$(import -window "$1" -crop 1x1+30+120 -format '%[fx:b > r + 0.2]' info:)" = 1 ]
}

"$wine" "$setup" &
installer=$!
window=$(xdotool search --sync --name '^Wispvire Setup$' | head -n 1)
shot "$window" 1-welcome
press "$window" Return
shot "$window" 2-licence
press "$window" Return
shot "$window" 3-users
press "$window" Return
shot "$window" 4-components
press "$window" Return
shot "$window" 5-folder
# The copying takes a moment: the installer runs in short slices, stopped between them, so
# that the progress page stays long enough to be taken half way.
press "$window" Return
frames=0
while ! sky_at_left "$window"; do
  import -frame -window "$window" "$work/progress-$frames.png" 2>/dev/null || true
  frames=$((frames + 1))
  kill -STOP "$installer"
  sleep 0.3
  kill -CONT "$installer"
  sleep 0.02
done
kill -CONT "$installer"
echo "progress page over $frames slices"
convert "$work/progress-$((frames / 2)).png" -colors 256 "$out/6-progress.png"
shot "$window" 7-finish
# Finish without starting the game.
press "$window" alt+l
press "$window" Return
wait "$installer" || true

# The uninstaller, which asks about the settings when there are some.
dir=$("$wine" winepath -u "$("$wine" cmd /c echo '%LOCALAPPDATA%\Programs\Wispvire' | tr -d '\r')")
settings=$("$wine" winepath -u "$("$wine" cmd /c echo '%APPDATA%\Wispvire' | tr -d '\r')")
mkdir -p "$settings"
printf '[wispvire]\r\nmuted=0\r\n' >"$settings/settings.ini"
"$wine" "$dir/uninstall.exe" &
window=$(xdotool search --sync --name '^Wispvire Uninstall' | head -n 1)
shot "$window" 8-uninstall
press "$window" Return
sleep 3
press "$window" Return
"$wineserver" -w
echo "screenshots in $out"
