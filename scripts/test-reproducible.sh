#!/usr/bin/env bash
# Builds the release of this commit twice and compares the files: once as `make release` does
# (release/<version>), once elsewhere (a longer path under /tmp), with the clock a year and a
# month ahead (faketime), another user name and home, and umask 077. Prints both SHA-256 of
# every file, and diffoscope's report on each file that differs.
#   test-reproducible.sh        (JOBS, WIN_DEPS and ALLOW_DIRTY as for release.sh)
# FIRST=release/<version> compares with a release of this commit made before, building once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in faketime diffoscope; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh --reproducible" >&2; exit 1; }
done

other=$(mktemp -d /tmp/wispvire-reproducible.XXXXXX)
if [ -n "${FIRST:-}" ]; then
  first=$(realpath "$FIRST")
  echo "== first build: $first, made before"
else
  echo "== first build: release/"
  bash "$root/scripts/release.sh" "$root/release" | tee "$other/first.log"
  first=$(sed -n 's/^RELEASE_DIR=//p' "$other/first.log")
fi

echo "== second build: $other/somewhere/else, clock +400 days, user wvrepro, umask 077"
mkdir -p "$other/home"
env USER=wvrepro LOGNAME=wvrepro HOME="$other/home" WIN_DEPS="${WIN_DEPS:-$root/build-win/deps}" \
  bash -c 'umask 077 && exec faketime -f "+400d" bash "$0" "$1"' \
  "$root/scripts/release.sh" "$other/somewhere/else/release" | tee "$other/second.log"
second=$(sed -n 's/^RELEASE_DIR=//p' "$other/second.log")

echo "== SHA-256 of each file, first and second build"
differ=0
while read -r sum file; do
  again=$(sha256sum "$second/$file" | cut -d' ' -f1)
  printf '%s\n  %s\n  %s  %s\n' "$file" "$sum" "$again" "$([ "$sum" = "$again" ] && echo same || echo DIFFERENT)"
  if [ "$sum" != "$again" ]; then
    differ=1
    diffoscope --text - "$first/$file" "$second/$file" || true
  fi
done <"$first/SHA256SUMS"
cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS" || differ=1
if [ "$differ" = 1 ]; then
  echo "test-reproducible: the two builds differ (second build kept in $other)"
  exit 1
fi
rm -rf "$other"
echo "test-reproducible: the two builds are identical"
