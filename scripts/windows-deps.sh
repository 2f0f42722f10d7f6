#!/usr/bin/env bash
# Cross-builds the static libraries the Windows build links (libmpg123 and libjpeg; the
# window, sound and boxes are the Win32 API's) from Debian's source packages, with Debian's MinGW-w64, into PREFIX_DIR:
# include/, lib/, lib/pkgconfig/. cmake/mingw-w64-x86_64.cmake finds them there.
#   scripts/windows-deps.sh PREFIX_DIR          (JOBS=N for a parallel build; default 1)
# Installs the Debian packages it needs and a deb-src entry as root, or through sudo.
# A stamp per library, keyed by its pinned version and build options, makes a second run
# do nothing. Step logs go to PREFIX_DIR/logs, sources and builds to PREFIX_DIR/work.
set -euo pipefail

# The source packages, pinned, with the sha256 of their .dsc: a .dsc that changed under
# the same version is refused. Bumping a version means updating its .dsc's sum here.
MPG123_SRC=mpg123
MPG123_VERSION=1.31.2-1+deb12u1
MPG123_DSC_SHA256=a67b2daf33ecf2d2a720e0cd721ac44828f1edee644abac34d8022819abbbb1a
JPEG_SRC=libjpeg-turbo
JPEG_VERSION=1:2.1.5-2
JPEG_DSC_SHA256=d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d

# The cross toolchain, the installer and archive tools, what fetching and building the
# sources takes, and what the Wine tests need.
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  binutils-mingw-w64-x86-64 nsis wine64 zip
  dpkg-dev bzip2 xz-utils cmake make pkg-config nasm
  xvfb xauth g++ libmp3lame-dev
)
HOST=x86_64-w64-mingw32
JOBS=${JOBS:-1}

if [ $# -ne 1 ]; then
  echo "usage: $0 PREFIX_DIR" >&2
  exit 2
fi
mkdir -p "$1"
PREFIX=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
LOGS=$PREFIX/logs
WORK=$PREFIX/work
STAMPS=$PREFIX/stamps
mkdir -p "$LOGS" "$WORK" "$STAMPS"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo env DEBIAN_FRONTEND=noninteractive)
export DEBIAN_FRONTEND=noninteractive

step() { echo "== $*"; }
die() { echo "error: $*" >&2; exit 1; }

# Runs a command with its output in a log; on failure shows the log's end.
logged() {
  local log=$LOGS/$1.log
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 25 "$log" >&2
    die "failed: $* (full log: $log)"
  fi
}

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  step "installing Debian packages: ${missing[*]}"
  logged apt-update "${sudo_cmd[@]}" apt-get update
  logged apt-install "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

has_deb_src() {
  grep -qsE '^[[:space:]]*Types:.*\bdeb-src\b' /etc/apt/sources.list.d/*.sources ||
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
}

# A deb-src twin of the system's own Debian entries, in a file of its own, when the
# machine has no source entry at all.
add_deb_src() {
  has_deb_src && return 0
  local from=/etc/apt/sources.list.d/debian.sources to text
  if [ -f "$from" ]; then
    to=/etc/apt/sources.list.d/wispvire-deb-src.sources
    text=$(sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$from")
  elif grep -qsE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
    to=/etc/apt/sources.list.d/wispvire-deb-src.list
    text=$(sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' /etc/apt/sources.list)
  else
    die "no Debian entry in /etc/apt to derive a deb-src entry from"
  fi
  step "adding the deb-src entry $to"
  printf '%s\n' "$text" | "${sudo_cmd[@]}" tee "$to" >/dev/null
  logged apt-update-src "${sudo_cmd[@]}" apt-get update
}

# Checks the .dsc against its pinned sum, then every file it lists against the .dsc's
# Checksums-Sha256. Only an upstream signature (.asc) may be absent: Debian's archive
# does not always carry it, and the build does not use it. Prints the absent files.
verify_sources() {
  local dir=$1 dsc=$2 want=$3 got sum size name listed=0
  got=$(sha256sum "$dir/$dsc" | cut -d' ' -f1)
  [ "$got" = "$want" ] || die "$dsc has sha256 $got, pinned $want"
  while read -r sum size name; do
    listed=$((listed + 1))
    if [ -f "$dir/$name" ]; then
      [ "$(stat -c %s "$dir/$name")" = "$size" ] || die "$name: size differs from $dsc"
      [ "$(sha256sum "$dir/$name" | cut -d' ' -f1)" = "$sum" ] ||
        die "$name: sha256 differs from $dsc"
    else
      case $name in
        *.asc) echo "$name" ;;
        *) die "$name, listed in $dsc, is missing" ;;
      esac
    fi
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dir/$dsc")
  [ "$listed" -ge 2 ] || die "$dsc lists no source files"
}

# Whether apt's source lists have this version. Not "| grep -q": grep's early exit
# would fail the pipe under pipefail when apt-cache prints more than one record.
source_offered() {
  local records
  records=$(apt-cache showsrc "$1" 2>/dev/null) || return 1
  grep -qx "Version: $2" <<<"$records"
}

# Fetches, verifies and unpacks a pinned source package into $WORK/<name>; sets SRC_DIR.
fetch_source() {
  local name=$1 pkg=$2 version=$3 dsc_sha=$4
  local dir=$WORK/$name dsc=${pkg}_${version#*:}.dsc absent rc=0
  mkdir -p "$dir"
  if [ ! -f "$dir/$dsc" ] || ! (verify_sources "$dir" "$dsc" "$dsc_sha" >/dev/null 2>&1); then
    if ! source_offered "$pkg" "$version"; then
      logged apt-update-src "${sudo_cmd[@]}" apt-get update
      source_offered "$pkg" "$version" || die "Debian's source archive does not offer $pkg $version"
    fi
    step "$name: apt-get source $pkg=$version"
    # Its exit code is not the verdict: it fails when an upstream .asc is missing from
    # the archive although everything else arrived. verify_sources below is.
    (cd "$dir" && apt-get source --download-only "$pkg=$version") >"$LOGS/$name-fetch.log" 2>&1 || rc=$?
    [ -f "$dir/$dsc" ] || { tail -n 25 "$LOGS/$name-fetch.log" >&2; die "$name: no $dsc fetched"; }
  fi
  absent=$(verify_sources "$dir" "$dsc" "$dsc_sha")
  step "$name: sha256 of $dsc and of the files it lists match${absent:+ (absent from the archive: $absent)}"
  [ "$rc" -eq 0 ] || echo "   (apt-get source exited $rc; see $LOGS/$name-fetch.log)"
  SRC_DIR=$dir/src
  rm -rf "$SRC_DIR"
  # dpkg-source refuses a .dsc whose listed files are not all there; --no-check only
  # then, the sums having just been checked above.
  local check=()
  [ -z "$absent" ] || check=(--no-check)
  step "$name: dpkg-source -x"
  logged "$name-unpack" dpkg-source "${check[@]}" -x "$dir/$dsc" "$SRC_DIR"
}

# stamp_fresh NAME KEY FILE: the library was built with KEY and its FILE is in place.
stamp_fresh() {
  [ -f "$STAMPS/$1" ] && [ "$(cat "$STAMPS/$1")" = "$2" ] && [ -f "$PREFIX/$3" ]
}

cmake_build() {
  local name=$1 src=$2
  shift 2
  local build=$WORK/$name/build
  rm -rf "$build"
  step "$name: configure"
  logged "$name-configure" cmake -S "$src" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DWV_DEPS_PREFIX="$PREFIX" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release "$@"
  step "$name: build (-j $JOBS)"
  logged "$name-build" cmake --build "$build" -j "$JOBS"
  step "$name: install"
  logged "$name-install" cmake --install "$build"
}

# Only libmpg123: the player, libout123 and libsyn123 are not built.
MPG123_OPTIONS=(
  "--host=$HOST" --disable-shared --enable-static --with-cpu=x86-64
  --disable-modules --with-audio=dummy --disable-network
)
# The library, its two headers and its .pc file, as its "make install" would place them.
# Chained with &&: errexit does not reach into a function run as a condition in logged.
install_mpg123() {
  install -d "$PREFIX/include" "$PREFIX/lib/pkgconfig" &&
    install -m 644 "$1/src/libmpg123/.libs/libmpg123.a" "$PREFIX/lib/" &&
    install -m 644 "$1/src/libmpg123/mpg123.h" "$2/src/libmpg123/fmt123.h" "$PREFIX/include/" &&
    install -m 644 "$1/libmpg123.pc" "$PREFIX/lib/pkgconfig/"
}
build_mpg123() {
  local src=$SRC_DIR
  step "mpg123: configure"
  # Out of tree: the unpacked source stays as Debian shipped it.
  local build=$WORK/mpg123/build
  rm -rf "$build" && mkdir -p "$build"
  logged mpg123-configure env -C "$build" "$src/configure" --prefix="$PREFIX" \
    CC=$HOST-gcc-posix AR=$HOST-gcc-ar-posix RANLIB=$HOST-gcc-ranlib-posix \
    "${MPG123_OPTIONS[@]}"
  step "mpg123: build libmpg123 (-j $JOBS)"
  logged mpg123-build make -C "$build" -j "$JOBS" src/libmpg123/libmpg123.la
  step "mpg123: install"
  logged mpg123-install install_mpg123 "$build" "$src"
}

# libjpeg's v6b API and ABI, as Debian's libjpeg62-turbo, with NASM's SIMD code required
# rather than silently dropped; no TurboJPEG API, which the game does not use.
JPEG_OPTIONS=(
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
)
build_jpeg() {
  cmake_build libjpeg-turbo "$SRC_DIR" "${JPEG_OPTIONS[@]}"
}

install_packages
add_deb_src

# Debian's MinGW compilers report only "12-posix"; their package version tells builds apart.
compiler=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)
built=0
# build_one NAME SRC VERSION DSC_SHA FILE_IN_PREFIX BUILD_FUNCTION OPTIONS...
build_one() {
  local name=$1 pkg=$2 version=$3 dsc_sha=$4 file=$5 fn=$6
  shift 6
  local key="$pkg $version dsc:$dsc_sha gcc:$compiler options:$*"
  if stamp_fresh "$name" "$key" "$file"; then
    echo "== $name $version: up to date, nothing to do"
    return 0
  fi
  local t0=$SECONDS
  fetch_source "$name" "$pkg" "$version" "$dsc_sha"
  "$fn"
  [ -f "$PREFIX/$file" ] || die "$name: $PREFIX/$file was not installed"
  printf '%s\n' "$key" >"$STAMPS/$name"
  echo "== $name $version: built in $((SECONDS - t0)) s"
  built=$((built + 1))
}

build_one mpg123 "$MPG123_SRC" "$MPG123_VERSION" "$MPG123_DSC_SHA256" lib/libmpg123.a \
  build_mpg123 "${MPG123_OPTIONS[@]}"
build_one libjpeg-turbo "$JPEG_SRC" "$JPEG_VERSION" "$JPEG_DSC_SHA256" lib/libjpeg.a \
  build_jpeg "${JPEG_OPTIONS[@]}"

if [ "$built" -eq 0 ]; then
  echo "Nothing to do: every library in $PREFIX is current."
else
  echo "Built $built of 2 libraries into $PREFIX."
fi
