# Sourced by the scripts that need a private X display.
# start_xvfb SCREEN: starts Xvfb on a display it picks itself (-displayfd, so
# two runs never race for one number), waits until it answers (up to 60 s:
# a loaded machine starts it slowly), exports DISPLAY and sets xvfb_pid.
start_xvfb() {
  local screen=$1 fifo
  fifo=$(mktemp -u /tmp/rgw-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number=""
  # Xvfb writes its display number once it accepts connections.
  read -r -t 60 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start within 60 s" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    return 1
  fi
  export DISPLAY=":$number"
}
