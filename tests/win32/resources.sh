#!/usr/bin/env bash
# Lists rigwarden.exe's resources and fails when the icon, the version
# resource or the application manifest is missing or wrong. Prints the
# version text the resource carries (the smoke run compares it with the
# version the running program writes to its log).
#   tests/win32/resources.sh BUILD_DIR
set -euo pipefail
exe="$1/rigwarden.exe"
fail() { echo "resources: $*" >&2; exit 1; }
command -v wrestool >/dev/null || fail "wrestool is missing (icoutils: run .ci/install-deps)"
[ -f "$exe" ] || fail "no $exe"

listing=$(wrestool -l "$exe")
echo "$listing" | sed 's/^/resources: /'
grep -q -- "--type=14 --name=129 " <<<"$listing" || fail "no icon group 129 (the tray and windows look for it)"
grep -q -- "--type=14 --name='GLFW_ICON' " <<<"$listing" || fail "no icon GLFW_ICON (the desktop window's class icon)"
grep -q -- "--type=16 --name=1 " <<<"$listing" || fail "no version resource"
grep -q -- "--type=24 --name=1 " <<<"$listing" || fail "no application manifest"

work=$(mktemp -d /tmp/rgw-resources.XXXXXX)
trap 'rm -rf "$work"' EXIT
for group in 129 GLFW_ICON; do
  wrestool -x -t 14 -n "$group" "$exe" >"$work/icon.ico"
  sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=[0-9]* --bit-depth=32 .*/\1/p' | sort -n | tr '\n' ' ')
  [ "$sizes" = "16 20 24 32 40 48 64 256 " ] || fail "icon $group has the 32-bit sizes '$sizes', not 16 20 24 32 40 48 64 256"
done

# The version strings: UTF-16 text, each key (after its binary length and
# type) and then its value end with NULs.
wrestool -x --raw -t 16 -n 1 "$exe" | iconv -c -f UTF-16LE -t UTF-8 | tr '\0' '\n' | grep -v '^[[:space:]]*$' >"$work/version"
value() { grep -a -A1 -E "(^|[^A-Za-z])$1\$" "$work/version" | sed -n 2p; }
[ "$(value ProductName)" = Rigwarden ] || fail "ProductName is '$(value ProductName)'"
[ "$(value OriginalFilename)" = rigwarden.exe ] || fail "OriginalFilename is '$(value OriginalFilename)'"
for key in CompanyName FileDescription LegalCopyright; do
  [ -n "$(value "$key")" ] || fail "no $key"
done
version=$(value FileVersion)
[[ "$version" =~ ^1\.15\.[0-9]{6}\.[0-9]{4}$ ]] || fail "FileVersion is '$version'"
[ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion '$(value ProductVersion)' is not FileVersion '$version'"

manifest=$(wrestool -x --raw -t 24 -n 1 "$exe")
for want in 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'Microsoft.Windows.Common-Controls' \
  'version="6.0.0.0"' '>PerMonitorV2, PerMonitor<' '>true/pm<'; do
  grep -qF -- "$want" <<<"$manifest" || fail "the manifest lacks $want"
done
echo "resources: icon, version $version and manifest present"
