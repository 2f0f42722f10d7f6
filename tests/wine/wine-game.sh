#!/bin/sh
# Starts the Windows game (WV_WINE_GAME, an .exe) under Wine in the working directory, in the
# Wine prefix WINEPREFIX, which the caller made empty and removes. Sound goes to a PulseAudio
# server of the prefix's own, into a null sink that plays at the pace of a sound card, so the
# game waits for its sounds as long as a player would; its monitor is recorded into
# SDL_DISKAUDIOFILE as the Linux game's disk driver would write it: the raw 16-bit stereo
# frames at 44100 Hz, silence included. With WV_WINE_SOUND_CARD=0 there is no sound device at
# all. WV_WINE_DPI sets the desktop's DPI. Exits with the game's exit code.
set -u
WINE=/usr/lib/wine/wine64
export HOME="$WINEPREFIX/home" WINEDEBUG=-all
mkdir -p "$HOME"

# Starts the server and the recording in the background; false when the server does not
# answer.
start_sound() {
  export XDG_RUNTIME_DIR="$WINEPREFIX/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  socket=$XDG_RUNTIME_DIR/pulse.sock
  pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --use-pid-file=no \
    --log-target=file:"$WINEPREFIX/pulse.log" \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
    -L "module-null-sink sink_name=card rate=44100 channels=2 format=s16le" &
  pulse=$!
  export PULSE_SERVER="unix:$socket"
  tries=0
  until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || return 1
    sleep 0.05
  done
  parec -d card.monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
    >"${SDL_DISKAUDIOFILE:-/dev/null}" &
  recorder=$!
}

if [ "${WV_WINE_SOUND_CARD:-1}" = 0 ]; then
  # No server, and ALSA's default a card that is not there.
  export PULSE_SERVER=unix:/nonexistent
  echo 'pcm.!default { type hw card 99 }' >"$HOME/.asoundrc"
else
  start_sound || exit 125
  # The game takes this process's place (its id is the one the tests and the bench watch);
  # the server and the recording end with it.
  (while kill -0 $$ 2>/dev/null; do sleep 0.5; done; kill "$recorder" "$pulse") &
fi
"$WINE" wineboot -i >/dev/null 2>&1 || exit 125
# With WV_WINE_DPI, a desktop scaled to WV_WINE_DPI / 96, in both places Wine reads it from.
if [ -n "${WV_WINE_DPI:-}" ]; then
  for key in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    "$WINE" reg add "$key" /v LogPixels /t REG_DWORD /d "$WV_WINE_DPI" /f >/dev/null 2>&1 || exit 125
  done
fi
exec "$WINE" "$WV_WINE_GAME" "$@"
