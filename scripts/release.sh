#!/usr/bin/env bash
# Makes a release: every download of one commit, built from its source archive alone (so
# nothing outside the archive reaches it, and the archive is proved to build), into
# OUT_ROOT/<version>/ with their SHA256SUMS. Every date in them is the commit's
# (SOURCE_DATE_EPOCH): the same commit gives the same bytes wherever and whenever it is built
# (`make test-reproducible` checks it).
#   release.sh [OUT_ROOT [WORK]]     defaults: release/ and release/work/
# Refuses uncommitted changes unless ALLOW_DIRTY=1 (then they are released, from a commit
# `git stash create` makes). JOBS=N builds N at a time. The Windows libraries of
# scripts/windows-deps.sh are taken from WIN_DEPS (default build-win/deps) when built there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out_root=$(realpath -m "${1:-$root/release}")
work=$(realpath -m "${2:-$out_root/work}")
jobs=${JOBS:-2}
win_deps=${WIN_DEPS:-$root/build-win/deps}
cd "$root"

commit=HEAD
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  if [ "${ALLOW_DIRTY:-0}" != 1 ]; then
    git status --short --untracked-files=no >&2
    echo "release: uncommitted changes (above); commit them, or ALLOW_DIRTY=1 to release them" >&2
    exit 1
  fi
  commit=$(git stash create)
fi

# The version and the date, as the archive's own build will name them.
rm -rf "$work"
mkdir -p "$work/probe"
git archive "$commit" CMakeLists.txt cmake/Version.cmake cmake/archive-commit.txt |
  tar -x -C "$work/probe"
read -r version epoch < <(cmake -P "$work/probe/cmake/Version.cmake")
export SOURCE_DATE_EPOCH=$epoch TZ=UTC LC_ALL=C.UTF-8
name=wispvire-$version
out=$out_root/$version
echo "release: $version of $(git rev-parse --short "$commit"), dated $(date -d "@$epoch" -u +%F\ %T) UTC, into $out"
rm -rf "$out"
mkdir -p "$out"

# The source archive, then everything else built from it.
git archive --format=tar --prefix="$name/" "$commit" | gzip -9n >"$out/$name-src.tar.gz"
tar -xzf "$out/$name-src.tar.gz" -C "$work"
src=$work/$name
if [ -f "$win_deps/lib/libmpg123.a" ]; then
  mkdir -p "$src/build-win/deps"
  cp -a "$win_deps/include" "$win_deps/lib" "$win_deps/stamps" "$src/build-win/deps/"
  # The .pc files name the folder they were built in.
  for pc in "$src/build-win/deps/lib/pkgconfig/"*.pc; do
    sed -i "s|$(sed -n 's/^prefix=//p' "$pc")|$src/build-win/deps|g" "$pc"
  done
fi
make -C "$src" JOBS="$jobs" \
  CMAKE_FLAGS="-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWV_BUILD_TESTS=OFF" \
  WEB_TARGETS=web_offline WIN_TARGETS="wispvire windows_dist windows_packages" \
  build web windows

# The .deb as CPack makes it, packed again by dpkg-deb, which sorts its members, dates them
# SOURCE_DATE_EPOCH at the latest and gives every file to root.
deb=wispvire_${version}_amd64.deb
(cd "$src/build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || {
  cat "$work/cpack.log"
  exit 1
}
dpkg-deb -R "$work/cpack/$deb" "$work/deb"
# Whatever the umask: the modes a package has (folders 0755, files 0644 or 0755), the sums
# in the files' order.
chmod -R u+rwX,go=rX "$work/deb"
(cd "$work/deb" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$work/deb/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$work/deb" "$out/$deb" >/dev/null

cp "$src/build-win/Wispvire-$version-win64.zip" "$src/build-win/Wispvire-$version-setup.exe" "$out/"
python3 "$root/scripts/zip-tree.py" "$out/$name-web.zip" "$src/build-web/dist" "$name-web"

files=("$deb" "Wispvire-$version-win64.zip" "Wispvire-$version-setup.exe" "$name-web.zip"
  "$name-src.tar.gz")
(cd "$out" && sha256sum -- "${files[@]}" >SHA256SUMS)
(cd "$out" && ls -l --time-style=+ -- "${files[@]}" && cat SHA256SUMS)
echo "RELEASE_DIR=$out"
