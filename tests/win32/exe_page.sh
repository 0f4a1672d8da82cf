# shellcheck shell=bash disable=SC2034,SC2154  # shares variables with the script that sources it
# Sourced by the Wine scripts that drive rigwarden.exe's page; they set $wine
# and define fail. Wine's winebrowser starts the first program of the prefix's
# HKCU\Software\Wine\WineBrowser Browsers list with the address the program
# opens as its only argument: here a script that writes it down.
# record_page_address DIR: points the list at such a script in DIR; the
#   addresses land in $page_url_file (DIR/url).
# wait_page_address PID LOG: waits up to 30 s for the first address and sets
#   $page_url; fails when PID ends first or no address comes.
# wait_program_end PID: after the page's exit command, waits up to 10 s for
#   the program to end; fails when it does not or ends with another status than 0.
record_page_address() {
  page_url_file="$1/url"
  cat >"$1/record-url" <<EOF2
#!/bin/sh
printf '%s\n' "\$1" >>"$page_url_file"
EOF2
  chmod +x "$1/record-url"
  "$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$1/record-url" /f >/dev/null
}

wait_page_address() {
  local pid=$1 log=$2
  for _ in $(seq 1 120); do
    [ -s "$page_url_file" ] && break
    kill -0 "$pid" 2>/dev/null || fail "rigwarden.exe ended before opening its page (see $log)"
    sleep 0.25
  done
  [ -s "$page_url_file" ] || fail "rigwarden.exe opened no page (see $log)"
  page_url=$(head -n 1 "$page_url_file")
}

wait_program_end() {
  local pid=$1
  for _ in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -0 "$pid" 2>/dev/null && fail "rigwarden.exe did not end after the page's exit command"
  wait "$pid" || fail "rigwarden.exe ended with status $?"
}
