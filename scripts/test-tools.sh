#!/usr/bin/env bash
# Installs the test tools that come from npm, pinned, below a folder of the build (default
# build/test-tools): Lighthouse, which `make bench` runs against Debian's Chromium for the
# browser build's scores. npm itself comes from Debian when the system has none.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$here/build/test-tools}
lighthouse_version=12.8.2
command -v npm >/dev/null || bash "$here/scripts/deps.sh" npm
if [ "$("$folder/node_modules/.bin/lighthouse" --version 2>/dev/null)" = "$lighthouse_version" ]; then
  exit 0
fi
mkdir -p "$folder"
npm install --prefix "$folder" --no-audit --no-fund --save-exact "lighthouse@$lighthouse_version"
