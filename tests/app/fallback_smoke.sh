#!/usr/bin/env bash
# The host build's fallback window under Xvfb: it opens, is photographed, and
# the tray's "Exit" ends the run cleanly with exit code 0.
#   tests/app/fallback_smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
pc=$(mktemp -d /tmp/rgw-fallback.XXXXXX)
cp -r "$root/demo/." "$pc/"

# shellcheck source=../lib/xvfb.sh
. "$root/tests/lib/xvfb.sh"
xvfb_pid=""
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$pc"; }
trap cleanup EXIT
start_xvfb 1600x1000x24

LIBGL_ALWAYS_SOFTWARE=1 "$build/rigwarden" --machine "$pc" --ui fallback >/dev/null 2>"$build/fallback.log" &
pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Rigwarden$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "fallback smoke: no window" >&2; cat "$build/fallback.log" >&2; kill "$pid" 2>/dev/null; exit 1; }
sleep 1
import -window root "$build/fallback.png"
echo "menu 2" > "$pc/tray.in"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || { echo "fallback smoke: exit code $status" >&2; exit 1; }
grep -q '"op":"remove"' "$pc/journal.jsonl" || { echo "fallback smoke: tray not removed" >&2; exit 1; }
[ -f "$pc/drives/C/Users/Gamer/AppData/Local/Rigwarden/settings.json" ] || { echo "fallback smoke: settings not saved" >&2; exit 1; }
echo "fallback smoke: passed, screenshot $build/fallback.png"
