#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, only those missing,
# and any packages named as arguments; --reproducible adds what `make test-reproducible`
# needs. Runs as root, or through sudo otherwise.
set -euo pipefail
extra=()
for arg in "$@"; do
  case $arg in
    --reproducible) extra+=(faketime diffoscope) ;;
    *) extra+=("$arg") ;;
  esac
done
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libfreetype-dev fonts-dejavu-core
  libjpeg62-turbo-dev libmpg123-dev
  libcairo2-dev libmp3lame-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps imagemagick openbox pulseaudio pulseaudio-utils
  desktop-file-utils appstream
  libx11-dev libxext-dev libxrender-dev libxtst-dev libxfixes-dev zlib1g-dev libpixman-1-dev clang
  emscripten chromium chromium-driver python3-selenium
  clang-format clang-tidy
  "${extra[@]}"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
