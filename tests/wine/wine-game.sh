#!/bin/sh
# Starts the Windows game (WV_WINE_GAME, an .exe) under Wine in the working directory, in the
# Wine prefix WINEPREFIX, which the caller made empty and removes. Sound goes to ALSA's file
# plugin, into SDL_DISKAUDIOFILE as the Linux game's disk driver would write it: the raw
# 16-bit stereo frames at 44100 Hz; with WV_WINE_SOUND_CARD=0 there is no sound device at all.
# Exits with the game's exit code.
set -u
WINE=/usr/lib/wine/wine64
# No PulseAudio server: Wine's ALSA driver plays, to the file or to a card that is not there.
export HOME="$WINEPREFIX/home" WINEDEBUG=-all PULSE_SERVER=unix:/nonexistent
mkdir -p "$HOME"
if [ "${WV_WINE_SOUND_CARD:-1}" = 0 ]; then
  echo 'pcm.!default { type hw card 99 }' >"$HOME/.asoundrc"
else
  printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' \
    "${SDL_DISKAUDIOFILE:-/dev/null}" >"$HOME/.asoundrc"
fi
"$WINE" wineboot -i >/dev/null 2>&1 || exit 125
exec "$WINE" "$WV_WINE_GAME"
