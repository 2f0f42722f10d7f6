# Sourced by the screenshot scripts: an Xvfb of their own for the game. start_xvfb N WxH
# [DPI] starts display :N of that size, with the X resources a desktop scaled to DPI / 96
# sets (as xrdb -merge leaves them), and points the game at it with fresh settings and
# silent sound. What is started with keep_pid ends with the script, and $work goes.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

keep_pid() {
  pids+=("$1")
}

start_xvfb() {
  Xvfb ":$1" -screen 0 "$2x24" -nolisten tcp -noreset >/dev/null 2>&1 &
  keep_pid $!
  export DISPLAY=":$1" XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy
  sleep 1
  if [ -n "${3:-}" ]; then
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$3")"
  fi
}
