#!/usr/bin/env bash
# rigwarden.exe started from a folder that holds planted files runs none of
# them: DLLs named like system DLLs it uses (each writes NAME.loaded beside
# itself when loaded) and a ping.bat and ping.cmd (each writes NAME.ran), with
# that folder as the current folder, as after a double-click in Downloads. The
# page's "Ping 1.1.1.1" runs "ping -n 1 1.1.1.1" through cmd. Wine loads its
# own builtin DLLs before any file of that name, unlike Windows; told to prefer
# files ("n,b"), it searches like Windows does for a DLL that is no KnownDLL:
# the exe's folder first. Run inside tests/win32/wine-env.sh.
#   tests/win32/planted.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?run me inside tests/win32/wine-env.sh}"
command -v curl >/dev/null || { echo "planted: curl is missing" >&2; exit 2; }

# The program's delay-loaded DLLs that no DLL of Wine's loads by itself.
# Wine's user32 imports version.dll, and its winhttp loads crypt32.dll (which
# imports bcrypt.dll) without the DLL search the program set: told to prefer
# files, Wine takes those three from the exe's folder whatever the program
# does. On Windows user32 is a KnownDLL, and its imports come with it.
planted_dlls="winmm winhttp iphlpapi wintrust opengl32"
dll_dir="$build/tests/win32/planted"
for dll in $planted_dlls; do
  [ -f "$dll_dir/$dll.dll" ] || { echo "planted: no $dll_dir/$dll.dll (build the windows preset)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/rgw-planted.XXXXXX)
app="$WINEPREFIX/drive_c/rgw-planted"
pid=""
events_pid=""
cleanup() {
  [ -z "$events_pid" ] || kill "$events_pid" 2>/dev/null || true
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && { "$wine" taskkill /f /im rigwarden.exe >/dev/null 2>&1 || true; }
  "$wine" reg delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1 || true
  rm -rf "$work" "$app"
  return 0
}
trap cleanup EXIT
fail() {
  echo "planted: $*" >&2
  local ran
  ran=$(ls -- "$app"/*.loaded "$app"/*.ran 2>/dev/null || true)
  [ -z "$ran" ] || echo "planted: these ran: $(tr '\n' ' ' <<<"$ran")" >&2
  exit 1
}

# The program's folder, also its current folder: the exe, the DLLs, the tools.
rm -rf "$app"
mkdir -p "$app"
cp "$build/rigwarden.exe" "$app/"
overrides=""
for dll in $planted_dlls; do
  cp "$dll_dir/$dll.dll" "$app/"
  overrides+="${overrides:+,}$dll"
done
for tool in ping.bat ping.cmd; do
  printf '@echo planted> "%%~dp0%s.ran"\r\n@echo planted %s ran\r\n' "$tool" "$tool" >"$app/$tool"
done

# shellcheck source-path=SCRIPTDIR source=exe_page.sh
. "$(dirname "${BASH_SOURCE[0]}")/exe_page.sh"
record_page_address "$work"

log="$build/planted.log"
(cd "$app" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$overrides=n,b" exec "$wine" rigwarden.exe) >"$log" 2>&1 &
pid=$!

wait_page_address "$pid" "$log"
base=${page_url%%/ui/*}
token=${page_url##*rgw=}

# The page's event stream: it keeps the program on its page and shows the
# ping's notice.
curl -sN "$base/events?rgw=$token" >"$work/events" 2>/dev/null &
events_pid=$!
send() {
  curl -sf -X POST -H 'Content-Type: text/plain' --data "$1" "$base/msg?rgw=$token" >/dev/null ||
    fail "the program did not take $1"
}
sleep 1
send '{"cmd":"pingCf"}'
for _ in $(seq 1 120); do
  grep -q "Cloudflare ping" "$work/events" && break
  sleep 0.5
done
grep -q "Cloudflare ping" "$work/events" || fail "no ping notice within 60 s (see $log)"

send '{"cmd":"exit"}'
wait_program_end "$pid"
pid=""

ran=$(ls -- "$app"/*.loaded "$app"/*.ran 2>/dev/null || true)
[ -z "$ran" ] || fail "planted files ran inside rigwarden.exe"
echo "planted: no planted DLL was loaded and no planted tool ran"
