#!/usr/bin/env bash
# Smoke run of rigwarden.exe under Wine: it starts, writes its data folder
# and its log, shows a window with the program's own icon, hands a second
# start over to itself and is ended. Run
# inside tests/win32/wine-env.sh, which provides WINEPREFIX and DISPLAY. A screenshot lands in BUILD_DIR/smoke.png.
#   tests/win32/smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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

# The window's icon, as Wine hands it to X (width, height, then ARGB pixels,
# for each size), is the program's own: its opaque red 0xffe11d2e is in no
# stock icon. Wine sets it just after the window appears.
icon=""
for _ in $(seq 1 20); do
  icon=$(xprop -id "$window" -f _NET_WM_ICON 32c ' = $0+\n' _NET_WM_ICON 2>/dev/null || true)
  grep -q "= 32, 32," <<<"$icon" && break
  sleep 0.5
done
grep -q "= 32, 32," <<<"$icon" || fail "the window has no icon: ${icon:0:120}"
grep -q "4292943150" <<<"$icon" || fail "the window's icon is not the program's own: ${icon:0:300}"

# No console on Windows: the log file holds what standard output shows.
version=$(bash "$root/tests/win32/resources.sh" "$build" | sed -n 's/^resources: icon, version \(.*\) and manifest present$/\1/p')
log="$data/rigwarden.log"
[ -f "$log" ] || fail "no rigwarden.log in $data"
grep -q "  Rigwarden $version starting"$'\r'"\$" "$log" || fail "rigwarden.log does not say version $version started: $(cat "$log")"
grep -q "  URL http://127.0.0.1:[0-9]*/ui/app.html?rgw=" "$log" || fail "rigwarden.log does not hold the page address"
grep -q "  page host: the page never arrived" "$log" || fail "rigwarden.log does not say the page never arrived"
sleep 2
import -window root "$build/smoke.png"
echo "smoke: window $window shown, screenshot $build/smoke.png"

# A second start hands over to this run (its show request) and ends at once
# with 0, before it opens the data folder's log or anything else there.
"$wine" "$build/rigwarden.exe" >"$build/smoke-second.log" 2>&1 &
second=$!
for _ in $(seq 1 40); do kill -0 "$second" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$second" 2>/dev/null; then kill "$second" 2>/dev/null || true; fail "a second rigwarden.exe kept running"; fi
code=0
wait "$second" || code=$?
[ "$code" = 0 ] || fail "a second rigwarden.exe ended with $code: $(cat "$build/smoke-second.log")"
grep -q "running already: its window is shown instead" "$build/smoke-second.log" ||
  fail "a second rigwarden.exe did not hand over: $(cat "$build/smoke-second.log")"
[ "$(grep -c '  Rigwarden .* starting' "$log")" = 1 ] || fail "a second start wrote to rigwarden.log: $(cat "$log")"
kill -0 "$pid" 2>/dev/null || fail "the first rigwarden.exe ended when a second one started"

"$wine" taskkill /f /im rigwarden.exe >/dev/null 2>&1 || true
for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$pid" 2>/dev/null && fail "rigwarden.exe did not end"
echo "smoke: passed"
