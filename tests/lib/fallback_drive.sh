# Sourced by the scripts that drive the fallback window with xdotool. The
# program, started with RGW_FALLBACK_LAYOUT=$layout, writes after each frame
# the tab it shows and where each control and log line was drawn
# ("x y w h name"), so clicks land on the real controls.
#   fb_init WINDOW LAYOUT_FILE
#   fb_wait PATTERN [TRIES]   waits until the layout holds a line matching PATTERN
#   fb_click NAME             clicks the centre of the control named NAME
#   fb_tab NAME NUMBER        clicks the tab NAME and waits until tab NUMBER shows
#   fb_shot FILE              photographs the window
#   fb_welcome SETTINGS SHOT  photographs the first welcome step (SHOT), clicks
#                             through the three steps and waits until the
#                             settings file SETTINGS holds firstRunDone
#   fb_shoot_tabs PREFIX      opens every tab, photographing each as
#                             PREFIX<name>.png; it ends on the Overview

fb_init() { fb_window=$1; fb_layout=$2; }

fb_wait() {
  local pattern=$1 tries=${2:-200}
  for _ in $(seq 1 "$tries"); do
    grep -qE -- "$pattern" "$fb_layout" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "fallback: the window never showed /$pattern/; last layout:" >&2
  cat "$fb_layout" >&2 2>/dev/null || true
  return 1
}

fb_click() {
  local name=$1 line x y w h pattern
  pattern="^-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+ $(printf '%s' "$name" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
  fb_wait "$pattern" || return 1
  line=$(grep -m1 -E -- "$pattern" "$fb_layout")
  read -r x y w h _ <<<"$line"
  xdotool windowfocus --sync "$fb_window" 2>/dev/null || xdotool windowfocus "$fb_window" || true
  xdotool mousemove --window "$fb_window" $((x + w / 2)) $((y + h / 2))
  sleep 0.3
  xdotool click 1
  sleep 0.3
}

fb_tab() {
  fb_click "$1" && fb_wait "^tab $2 welcome 0\$"
}

fb_shot() {
  sleep 0.6  # a few frames after the switch
  import -window "$fb_window" "$1"
}

fb_welcome() {
  local settings=$1 shot=$2
  fb_wait '^tab 0 welcome 1$' 1200 || { echo "fallback: no welcome step 1" >&2; return 1; }
  fb_shot "$shot"
  fb_click "Next" && fb_wait '^tab 0 welcome 2$' || { echo "fallback: Next did not lead to step 2" >&2; return 1; }
  fb_click "Next" && fb_wait '^tab 0 welcome 3$' || { echo "fallback: Next did not lead to step 3" >&2; return 1; }
  fb_click "Start" && fb_wait '^tab 0 welcome 0$' || { echo "fallback: Start did not end the welcome" >&2; return 1; }
  for _ in $(seq 1 100); do grep -q '"firstRunDone": true' "$settings" 2>/dev/null && return 0; sleep 0.1; done
  echo "fallback: Start did not save firstRunDone" >&2
  return 1
}

fb_shoot_tabs() {
  local prefix=$1 tab name number
  for tab in "Clean 1" "Performance 2" "Network 5" "Repair 4" "Storage 6" "Settings 7" "Help 8" "Overview 0"; do
    read -r name number <<<"$tab"
    fb_tab "$name" "$number" || { echo "fallback: the $name tab did not open" >&2; return 1; }
    fb_shot "$prefix$(tr '[:upper:]' '[:lower:]' <<<"$name").png"
  done
}
