#!/usr/bin/env bash
# Checks the metadata Linux app stores read: the AppStream file passes the pedantic
# validation without a single warning, the desktop entry is valid and named after the app's
# id, and each screenshot listed is one of the README's pictures.
#   check_metadata.sh <metainfo.xml> <.desktop> <screenshots URL> <docs/screenshots folder>
set -euo pipefail
metainfo=$1 desktop=$2 url=$3 pictures=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run 'make deps'"
done

report=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) || {
  echo "$report"
  fail "appstreamcli refuses $metainfo"
}
echo "$report"
# Pedantic notes are shown but let through; warnings and errors are not.
! grep -Eq '^(W|E):' <<<"$report" || fail "appstreamcli warns about $metainfo"

desktop-file-validate "$desktop" || fail "desktop entry invalid"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$desktop")" = "$id.desktop" ] || fail "desktop entry $(basename "$desktop") is not $id.desktop"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable is not $id.desktop"

summary=$(sed -n 's:.*<summary>\(.*\)</summary>.*:\1:p' "$metainfo")
[ ${#summary} -le 35 ] || fail "summary of ${#summary} characters (35 at most): $summary"

shots=$(grep -o "<image[^>]*>$url/[^<]*</image>" "$metainfo" | sed "s|.*>$url/||; s|</image>||")
[ -n "$shots" ] || fail "no screenshot under $url"
for shot in $shots; do
  [ -f "$pictures/$shot" ] || fail "screenshot $shot is not in $pictures"
done
echo "metadata valid: $(wc -w <<<"$shots") screenshots"
