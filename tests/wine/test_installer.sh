#!/bin/sh
# The Windows installer under Wine, in a fresh prefix: /S installs the game, its Start-menu
# shortcut and its entry under Apps & features; the registered uninstaller, with /S, takes
# every one of them away again.
#   test_installer.sh WIN_BUILD      (exit 77: no installer there)
set -u
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
SETUP=$(ls "$1"/Wispvire-*-setup.exe 2>/dev/null | head -n 1)
[ -n "$SETUP" ] || { echo "skipped: no installer in $1 ('make windows' makes it)"; exit 77; }

WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all HOME="$WINEPREFIX"
trap '"$WINESERVER" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
failed=0
check() {  # check DESCRIPTION COMMAND...
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Wispvire'
DIR="$WINEPREFIX/drive_c/Program Files/Wispvire"
LINK="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Wispvire.lnk"
registered() { "$WINE" reg query "$KEY" /v UninstallString >/dev/null 2>&1; }
absent() { ! [ -e "$1" ]; }
not_registered() { ! registered; }

"$WINE" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
"$WINE" "$SETUP" /S
"$WINESERVER" -w
check "the game is installed" test -f "$DIR/wispvire.exe"
check "its media are installed" test -d "$DIR/MEDIA/GFX"
check "the Start-menu shortcut exists" test -f "$LINK"
check "the uninstaller is registered" registered

"$WINE" "$DIR/uninstall.exe" /S
"$WINESERVER" -w
check "the program folder is gone" absent "$DIR"
check "the shortcut is gone" absent "$LINK"
check "the registration is gone" not_registered
exit $failed
