#!/bin/sh
# Starts the Windows game (WV_WINE_GAME, an .exe) under Wine in the working directory, in the
# Wine prefix WINEPREFIX, which the caller made empty and removes. Sound goes to ALSA's file
# plugin, into SDL_DISKAUDIOFILE as the Linux game's disk driver would write it: the raw
# 16-bit stereo frames at 44100 Hz. Exits with the game's exit code.
set -u
WINE=/usr/lib/wine/wine64
export HOME="$WINEPREFIX/home" WINEDEBUG=-all
mkdir -p "$HOME"
printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' \
  "${SDL_DISKAUDIOFILE:-/dev/null}" >"$HOME/.asoundrc"
"$WINE" wineboot -i >/dev/null 2>&1 || exit 125
exec "$WINE" "$WV_WINE_GAME"
