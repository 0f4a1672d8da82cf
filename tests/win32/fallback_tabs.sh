#!/usr/bin/env bash
# rigwarden.exe under Wine with its page host made to fail (no browser in the
# prefix): the fallback window takes over, its welcome steps are clicked
# through and every tab is photographed into BUILD_DIR/page-shots/fallback.
# Run inside tests/win32/wine-env.sh, which provides WINEPREFIX and DISPLAY.
#   tests/win32/fallback_tabs.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?run me inside tests/win32/wine-env.sh}"
# shellcheck source=../lib/fallback_drive.sh
. "$root/tests/lib/fallback_drive.sh"

"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d rgw-no-browser /f >/dev/null 2>&1
data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Rigwarden"
rm -rf "$data"
work=$(mktemp -d /tmp/rgw-wine-fallback.XXXXXX)
shots="$build/page-shots/fallback"
mkdir -p "$shots"
# The program sees the host's root folder as drive Z:.
RGW_FALLBACK_LAYOUT="Z:${work//\//\\}\\layout.txt" "$wine" "$build/rigwarden.exe" >"$build/fallback-tabs.log" 2>&1 &
pid=$!
# Out of the job table: its end (by taskkill below) is expected, not reported as "Killed".
disown "$pid"
fail() {
  echo "wine fallback tabs: $*" >&2
  "$wine" taskkill /f /im rigwarden.exe >/dev/null 2>&1 || true
  rm -rf "$work"
  exit 1
}

# The page host gives up after its wait; then the window is the fallback.
fb_init "" "$work/layout.txt"
fb_wait '^tab 0 welcome 1$' 1200 || fail "the fallback window never showed its welcome step"
window=$(xdotool search --name '^Rigwarden$' 2>/dev/null | head -n 1 || true)
[ -n "$window" ] || fail "no Rigwarden window"
fb_init "$window" "$work/layout.txt"
fb_welcome "$data/settings.json" "$shots/wine-welcome.png" || fail "the welcome steps"
fb_shoot_tabs "$shots/wine-" || fail "the tabs"
fb_click "Log" && fb_wait ' Hide log$' || fail "the log dock did not open"
fb_shot "$shots/wine-log-dock.png"

"$wine" taskkill /f /im rigwarden.exe >/dev/null 2>&1 || true
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
rm -rf "$work"
echo "wine fallback tabs: passed, screenshots in $shots"
