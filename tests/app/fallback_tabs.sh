#!/usr/bin/env bash
# The host build's fallback window under Xvfb, driven by clicks: the welcome
# steps save firstRunDone, every tab is photographed into the page shots
# (BUILD_DIR/page-shots/fallback), and "Trim RAM (keep apps)" clicked on the
# Overview shows its notice in the log dock and trims the simulated PC's
# processes (journal). The tray's "Exit" then ends the run with code 0.
#   tests/app/fallback_tabs.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
pc=$(mktemp -d /tmp/rgw-fallback-tabs.XXXXXX)
cp -r "$root/demo/." "$pc/"
shots="$build/page-shots/fallback"
mkdir -p "$shots"

# shellcheck source=../lib/xvfb.sh
. "$root/tests/lib/xvfb.sh"
# shellcheck source=../lib/fallback_drive.sh
. "$root/tests/lib/fallback_drive.sh"
xvfb_pid=""
pid=""
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$pc"
}
trap cleanup EXIT
fail() { echo "fallback tabs: $*" >&2; cat "$build/fallback-tabs.log" >&2 || true; exit 1; }
start_xvfb 1600x1000x24

RGW_FALLBACK_LAYOUT="$pc/layout.txt" LIBGL_ALWAYS_SOFTWARE=1 \
  "$build/rigwarden" --machine "$pc" --ui fallback >/dev/null 2>"$build/fallback-tabs.log" &
pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^Rigwarden$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
fb_init "$window" "$pc/layout.txt"

# A first run starts with the welcome steps.
fb_welcome "$pc/drives/C/Users/Gamer/AppData/Local/Rigwarden/settings.json" "$shots/welcome.png" ||
  fail "the welcome steps"
fb_shoot_tabs "$shots/" || fail "the tabs"

# One action from the window: its notice in the log dock, its effect on the PC.
fb_click "Log" && fb_wait ' Hide log$' || fail "the log dock did not open"
fb_click "Trim RAM (keep apps)" || fail "no Trim RAM button"
fb_wait ' log: \[[0-9:]+\] Trimmed working sets on [1-9][0-9]* processes\. Apps stay open\.$' 100 ||
  fail "the log dock never showed the trim notice"
grep -q '"kind":"trim"' "$pc/journal.jsonl" || fail "no process of the simulated PC was trimmed"
fb_shot "$shots/log-dock.png"
fb_click "Ctrl+K" && fb_wait ' Trim RAM$' || fail "the command palette did not open"
fb_shot "$shots/palette.png"

echo "menu 2" > "$pc/tray.in"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "exit code $status"
echo "fallback tabs: passed, screenshots in $shots"
