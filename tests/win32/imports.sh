#!/usr/bin/env bash
# Lists the DLLs rigwarden.exe imports and fails on one that Windows could take
# from the exe's own folder. Windows loads a static import that is no KnownDLL
# by searching the application's folder first, before the program runs a line
# of its own: a version.dll dropped beside rigwarden.exe in Downloads would run
# inside it (elevated, under "Run as administrator"). Such DLLs must be
# delay-loaded (cmake/windows-delay-load.cmake), so they are loaded only after
# the program has limited the DLL search to System32. Delay imports are not in
# the import table objdump lists, so every DLL listed here must be a KnownDLL.
#   tests/win32/imports.sh BUILD_DIR [EXE]
set -euo pipefail
exe="${2:-$1/rigwarden.exe}"
fail() { echo "imports: $*" >&2; exit 1; }
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || fail "$objdump is missing (binutils-mingw-w64-x86-64)"
[ -f "$exe" ] || fail "no $exe"

# The KnownDLLs of Windows 10 and 11: the values of
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs, which the
# loader maps from System32 by name, never searching for them (their own
# dependencies too). ntdll.dll is not listed there but is always the system's,
# mapped before anything else. Only names present on both versions are here.
known_dlls="
advapi32.dll
clbcatq.dll
combase.dll
comdlg32.dll
coml2.dll
difxapi.dll
gdi32.dll
gdiplus.dll
imagehlp.dll
imm32.dll
kernel32.dll
msctf.dll
msvcrt.dll
normaliz.dll
nsi.dll
ntdll.dll
ole32.dll
oleaut32.dll
psapi.dll
rpcrt4.dll
sechost.dll
setupapi.dll
shcore.dll
shell32.dll
shlwapi.dll
user32.dll
wldap32.dll
ws2_32.dll
"

imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
[ -n "$imports" ] || fail "objdump lists no imports of $exe"
bad=""
while read -r dll; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  if grep -qxF -- "$lower" <<<"$known_dlls"; then
    echo "imports: $dll (KnownDLL)"
  elif [[ "$lower" == api-ms-win-* ]]; then
    # An API set name: the loader's schema maps it to a system DLL.
    echo "imports: $dll (API set)"
  else
    echo "imports: $dll is no KnownDLL" >&2
    bad+=" $dll"
  fi
done <<<"$imports"
[ -z "$bad" ] || fail "$exe imports DLLs Windows would look for beside it first:$bad (delay-load them: cmake/windows-delay-load.cmake)"
echo "imports: only KnownDLLs and API sets are imported by $(basename "$exe")"
