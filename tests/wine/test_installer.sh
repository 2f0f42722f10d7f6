#!/bin/sh
# The Windows installer under Wine, in a fresh prefix. /S installs for the current user: the
# dist folder's files byte for byte (the game, MEDIA, README and licences) below
# %LOCALAPPDATA%\Programs, both shortcuts, and an entry under Apps & features in HKCU with the
# installed size; the registered uninstaller, with /S, takes every one of them away and keeps
# the player's settings. /S /ALLUSERS does the same in Program Files and HKLM. Given the Wine
# tests' program, the installed game is started to its menu.
#   test_installer.sh DIR [WINE_TESTS]   DIR: a Windows build, or a release's folder (its zip
#                                        is the dist folder); exit 77: no installer there
set -u
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# The newest: a build folder keeps the installers of earlier commits.
SETUP=$(ls -t "$1"/Wispvire-*-setup.exe 2>/dev/null | head -n 1)
[ -n "$SETUP" ] || { echo "skipped: no installer in $1 ('make windows' makes it)"; exit 77; }
WINE_TESTS=${2:-}

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all HOME="$WINEPREFIX"
trap '"$WINESERVER" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
DIST=$1/dist
if ! [ -d "$DIST" ]; then
  python3 -m zipfile -e "$(ls -t "$1"/Wispvire-*-win64.zip | head -n 1)" "$WINEPREFIX/zip" || exit 1
  DIST=$(ls -d "$WINEPREFIX"/zip/*)
fi
failed=0
check() {  # check DESCRIPTION COMMAND...
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
# The Unix path of a Windows path with %VARIABLES%.
unix_path() { "$WINE" winepath -u "$("$WINE" cmd /c echo "$1" | tr -d '\r')" 2>/dev/null; }
reg_value() {  # reg_value KEY NAME: its data, as reg query prints it
  "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { print $3 }'
}
absent() { ! [ -e "$1" ]; }
not_registered() { [ -z "$(reg_value "$1" UninstallString)" ]; }
# Every file of the dist folder, the same bytes, and nothing else but the uninstaller.
same_as_dist() {
  diff -r -x uninstall.exe "$DIST" "$1" >/dev/null && [ -f "$1/uninstall.exe" ]
}
crlf() { [ "$(grep -c "$(printf '\r')\$" "$1")" = "$(wc -l <"$1")" ]; }
# EstimatedSize (KB, hexadecimal in reg's output) is what the folder's files hold.
size_registered() {
  estimate=$(($(reg_value "$1" EstimatedSize)))
  actual=$(find "$2" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
  [ $((estimate - actual)) -le 1 ] && [ $((actual - estimate)) -le 1 ]
}

version=${SETUP##*/Wispvire-}
version=${version%-setup.exe}
check "setup.exe's version information names $version" \
  test "$(strings -el "$SETUP" | grep -A1 -x ProductVersion | tail -n 1)" = "$version"

"$WINE" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
SETTINGS=$(unix_path '%APPDATA%')/Wispvire/settings.ini
UNINSTALL='Software\Microsoft\Windows\CurrentVersion\Uninstall\Wispvire'

# install_and_uninstall MODE HIVE FOLDER START_MENU DESKTOP [SETUP ARGUMENTS]
install_and_uninstall() {
  mode=$1 key="$2\\$UNINSTALL" dir=$3 menu=$4/Wispvire.lnk desktop=$5/Wispvire.lnk
  shift 5
  "$WINE" "$SETUP" /S "$@"
  "$WINESERVER" -w
  check "$mode: the dist folder is installed" same_as_dist "$dir"
  check "$mode: the README has Windows' line ends" crlf "$dir/README.txt"
  check "$mode: the Start-menu shortcut exists" test -f "$menu"
  check "$mode: the desktop shortcut exists" test -f "$desktop"
  check "$mode: the uninstaller is registered" test -n "$(reg_value "$key" UninstallString)"
  check "$mode: the entry has the version" test -n "$(reg_value "$key" DisplayVersion)"
  check "$mode: the entry has the installed size" size_registered "$key" "$dir"
  if [ -n "$WINE_TESTS" ] && [ "$mode" = "for me" ]; then
    check "$mode: the installed game shows its menu" env WV_E2E_GAME="$dir/wispvire.exe" \
      "$WINE_TESTS" --gtest_brief=1 \
      --gtest_filter=Screens/WineScreen.TheMenuShowsAndItsTuneIsHeard/1024x768
  fi

  # The player's settings, as the game leaves them.
  mkdir -p "$(dirname "$SETTINGS")"
  printf '[wispvire]\r\nmuted=1\r\n' >"$SETTINGS"
  "$WINE" "$dir/uninstall.exe" /S
  "$WINESERVER" -w
  check "$mode: the program folder is gone" absent "$dir"
  check "$mode: the shortcuts are gone" absent "$menu"
  check "$mode: the desktop shortcut is gone" absent "$desktop"
  check "$mode: the registration is gone" not_registered "$key"
  check "$mode: the settings are kept" test -f "$SETTINGS"
  rm -f "$SETTINGS"
}

install_and_uninstall "for me" HKCU "$(unix_path '%LOCALAPPDATA%')/Programs/Wispvire" \
  "$(unix_path '%APPDATA%')/Microsoft/Windows/Start Menu/Programs" \
  "$(unix_path '%USERPROFILE%')/Desktop"
install_and_uninstall "for everyone" HKLM "$(unix_path '%ProgramFiles%')/Wispvire" \
  "$(unix_path '%ProgramData%')/Microsoft/Windows/Start Menu/Programs" \
  "$(unix_path '%PUBLIC%')/Desktop" /ALLUSERS
exit $failed
