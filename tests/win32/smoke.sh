#!/usr/bin/env bash
# Smoke run of rigwarden.exe under Wine: it starts, writes its data folder,
# shows a window and is ended. Run inside tests/win32/wine-env.sh, which
# provides WINEPREFIX and DISPLAY. A screenshot lands in BUILD_DIR/smoke.png.
#   tests/win32/smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?run me inside tests/win32/wine-env.sh}"

# No browser in this prefix: the page cannot arrive, so after its wait the
# program must hand over to its own desktop window.
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d rgw-no-browser /f >/dev/null 2>&1

data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Rigwarden"
rm -rf "$data"
"$wine" "$build/rigwarden.exe" >"$build/smoke.log" 2>&1 &
pid=$!
fail() { echo "smoke: $*" >&2; kill "$pid" 2>/dev/null || true; exit 1; }

for _ in $(seq 1 60); do
  [ -f "$data/settings.json" ] && [ -f "$data/rgw.store" ] && break
  sleep 0.5
done
[ -f "$data/settings.json" ] || fail "no settings.json in $data"
[ -f "$data/rgw.store" ] || fail "no rgw.store in $data"
head -c 4 "$data/rgw.store" | grep -q RGW1 || fail "rgw.store does not begin with RGW1"

window=""
for _ in $(seq 1 90); do
  window=$(xdotool search --name '^Rigwarden$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no Rigwarden window appeared"
grep -q "^URL http://127.0.0.1:" "$build/smoke.log" || fail "the page bridge did not start"
sleep 2
import -window root "$build/smoke.png"
echo "smoke: window $window shown, screenshot $build/smoke.png"

"$wine" taskkill /f /im rigwarden.exe >/dev/null 2>&1 || true
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$pid" 2>/dev/null && fail "rigwarden.exe did not end"
echo "smoke: passed"
