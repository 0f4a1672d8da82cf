#!/usr/bin/env bash
# Page tests: Node units of the page logic, then Playwright (playwright-core with Debian's
# Chromium) against the host build's browser bridge. Screenshots go to <build>/page-shots/.
#   RGW_BUILD_DIR   the host build folder (default: build/host); its rigwarden must be built
#   RGW_PAGE_HOST   "fake" to run the browser tests without a native build (page development only)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${RGW_BUILD_DIR:-$root/build/host}"
export RGW_BUILD_DIR="$build"
cd "$here"

if [ ! -f node_modules/playwright-core/package.json ] || [ ! -f node_modules/axe-core/axe.min.js ]; then
  npm ci --no-audit --no-fund --loglevel=error || npm install --no-audit --no-fund --loglevel=error
fi
if [ ! -x "${RGW_CHROMIUM:-/usr/bin/chromium}" ]; then
  echo "run.sh: Chromium is missing (apt-get install chromium)" >&2
  exit 1
fi
if [ "${RGW_PAGE_HOST:-}" != "fake" ] && [ ! -x "$build/rigwarden" ]; then
  echo "run.sh: $build/rigwarden is missing: build the host preset first (cmake --preset host && cmake --build --preset host)" >&2
  exit 1
fi
rm -rf "$build/page-shots"
mkdir -p "$build/page-shots"
exec node --test unit/*.test.mjs browser/*.test.mjs
