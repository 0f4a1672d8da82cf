#!/usr/bin/env bash
# Runs a command inside a Wine session for the Windows build: a Wine prefix in
# the build folder, a private Xvfb display with openbox, and a primed
# wineserver that lives until the command ends.
#
#   tests/win32/wine-env.sh BUILD_DIR COMMAND [ARGS...]
#   e.g. tests/win32/wine-env.sh build/windows ctest --test-dir build/windows --output-on-failure
#
# The command sees WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and DISPLAY.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR COMMAND [ARGS...]" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
shift

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
for tool in "$wine" "$wineserver"; do
  [ -x "$tool" ] || { echo "wine-env: $tool is missing (install wine64)" >&2; exit 2; }
done
for tool in Xvfb xdpyinfo openbox; do
  command -v "$tool" >/dev/null || { echo "wine-env: $tool is missing (run .ci/install-deps)" >&2; exit 2; }
done

export WINEPREFIX="$build_dir/pfx"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
openbox_pid=""
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -n "$openbox_pid" ] && kill "$openbox_pid" >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A session left over from an earlier run may lack our display: end it first.
"$wineserver" -k >/dev/null 2>&1 || true

# The display must exist before the first Wine process of the session.
# shellcheck source=../lib/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../lib/xvfb.sh"
start_xvfb 1280x800x24 || { echo "wine-env: no X display" >&2; exit 1; }
xdpyinfo >/dev/null 2>&1 || { echo "wine-env: Xvfb on $DISPLAY does not answer" >&2; exit 1; }
# Without a window manager every hide or destroy of a window waits 2 s.
openbox --sm-disable >/dev/null 2>&1 &
openbox_pid=$!

# A new prefix whose first boot does not finish (Wine waits 5 minutes for it,
# so a busy machine can miss it) fails with "could not load kernel32.dll"
# (exit code 53). A failed prefix is half made, so it is removed and made once
# more; each failed try shows Wine's own messages and the free disk space.
create_prefix() {
  local log="$build_dir/wine-prefix.log"
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  local started=$SECONDS
  echo "wine-env: creating the Wine prefix $WINEPREFIX" >&2
  if WINEDEBUG=err+all "$wine" wineboot --init </dev/null >"$log" 2>&1 && "$wineserver" -w &&
     WINEDEBUG=err+all "$wine" winecfg /v win10 </dev/null >>"$log" 2>&1 && "$wineserver" -w &&
     [ -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-env: prefix ready after $((SECONDS - started)) s" >&2
    return 0
  fi
  echo "wine-env: making the prefix failed after $((SECONDS - started)) s; Wine said:" >&2
  tail -n 30 "$log" >&2
  df -h "$build_dir" >&2 || true
  return 1
}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  create_prefix || create_prefix || { echo "wine-env: no Wine prefix" >&2; exit 1; }
fi

# A persistent wineserver, primed once, so that Wine's long-lived helper
# processes do not inherit the first test process's output pipes.
"$wineserver" -p
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

status=0
"$@" || status=$?
exit "$status"
