#!/usr/bin/env bash
# rigwarden.exe under Wine shows its page: the prefix's browser setting hands
# the address the program opens to a script that records it, and the host's
# Chromium loads that address and runs tests/page/exe/page.test.mjs against
# the program's own bridge. Run inside tests/win32/wine-env.sh.
#   tests/win32/page_smoke.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?run me inside tests/win32/wine-env.sh}"
command -v node >/dev/null || { echo "page smoke: node is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/rgw-page-smoke.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && { "$wine" taskkill /f /im rigwarden.exe >/dev/null 2>&1 || true; }
  "$wine" reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1 || true
  rm -rf "$work"
  [ -n "${planted:-}" ] && rm -f "$planted"
  return 0
}
trap cleanup EXIT

# shellcheck source-path=SCRIPTDIR source=exe_page.sh
. "$root/tests/win32/exe_page.sh"
record_page_address "$work"
url_file=$page_url_file

# A copy of the program in a folder of its own, and a fresh data folder.
app="$WINEPREFIX/drive_c/rgw-page-smoke"
rm -rf "$app"
mkdir -p "$app"
cp "$build/rigwarden.exe" "$app/"
# Its ui folder takes none of the page's files, as Program Files does for a
# standard user, and holds an older release's page: the page must come from the
# program all the same. Wine runs as root and lets read-only files and folders
# be written, so plain files stand where the asset folders would go.
mkdir -p "$app/ui"
printf '<html><head><title>older release</title></head><body>older release</body></html>' >"$app/ui/app.html"
: >"$app/ui/covers"
: >"$app/ui/discord-protect"
data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Rigwarden"
rm -rf "$data"
# Something for the scan to find in the account's Temp folder.
temp=$("$wine" cmd /c echo %TEMP% </dev/null | tr -d '\r' | sed 's/ *$//')
planted="$("$wine" winepath -u "$temp" | tr -d '\r')/rgw-page-smoke.tmp"
mkdir -p "$(dirname "$planted")"
head -c 4096 /dev/zero >"$planted"

log="$build/page-smoke.log"
"$wine" "$app/rigwarden.exe" >"$log" 2>&1 &
pid=$!
fail() { echo "page smoke: $*" >&2; exit 1; }

wait_page_address "$pid" "$log"
url=$page_url
echo "page smoke: rigwarden.exe opened $url"

if [ ! -f "$root/tests/page/node_modules/playwright-core/package.json" ]; then
  (cd "$root/tests/page" && { npm ci --no-audit --no-fund --loglevel=error ||
    npm install --no-audit --no-fund --loglevel=error; })
fi
mkdir -p "$build/page-shots"
RGW_EXE_URL="$url" RGW_EXE_DATA="$data" RGW_EXE_TEMP_BYTES=4096 RGW_EXE_ASSETS="$root/src/assets" RGW_SHOTS="$build/page-shots" \
  node --test "$root/tests/page/exe/page.test.mjs" || fail "the page test failed (program output: $log)"

# The test ended with the page's exit command: the program ends by itself.
wait_program_end "$pid"
pid=""
[ "$(wc -l <"$url_file")" = 1 ] || fail "the page was opened more than once: $(tr '\n' ' ' <"$url_file")"

# The log file holds the page address with its token cut short, and the run's
# orderly end.
log_file="$data/rigwarden.log"
[ -f "$log_file" ] || fail "no rigwarden.log in $data"
token=${url##*rgw=}
grep -qF "  URL ${url%%rgw=*}rgw=${token:0:4}..." "$log_file" || fail "rigwarden.log does not hold the page address: $(cat "$log_file")"
grep -qF "$token" "$log_file" && fail "rigwarden.log holds the whole page token"
for note in "shut down" "exit 0"; do
  grep -q "  $note"$'\r'"\$" "$log_file" || fail "rigwarden.log does not say '$note': $(cat "$log_file")"
done
echo "page smoke: passed"
