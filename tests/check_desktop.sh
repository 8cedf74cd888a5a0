#!/usr/bin/env bash
# The real window under Xvfb: on-screen placement on small and scaled
# screens; keys, wheel and a screen reader over AT-SPI on a private session
# bus (check_desktop.py).
# Usage: check_desktop.sh PROGRAM
set -uo pipefail
# The checks share a module in the source tree: compile nothing beside it.
export PYTHONDONTWRITEBYTECODE=1
program=$1
here=$(cd "$(dirname "$0")" && pwd)
unset QT_QPA_PLATFORM

# Where the window opens, as the X server has it: SCREEN SCALE X Y.
placement() {
  bash "$here/xvfb.sh" "${1}x24" bash -c '
    QT_SCALE_FACTOR=$1 "$0" & pid=$!
    id=$(timeout 30 xdotool search --sync --onlyvisible --name "^ZMK-QX_SYNCH$" | head -1)
    geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n "s/.*Position: \([0-9]*,[0-9]*\).*/\1/p")
    kill $pid; wait $pid 2>/dev/null
    echo "$geometry"' "$program" "$2"
}
status=0
for case in "1280x1024 1 235,220" "800x600 1 0,0" "1280x1024 2 0,0" "1280x720 1 235,107"; do
  set -- $case
  got=$(placement "$1" "$2")
  echo "screen $1, scale $2: window at $got (expected $3)"
  [ "$got" = "$3" ] || status=1
done

# Asking the session bus for the accessibility bus starts it (the launcher is
# activated as on a desktop) and answers once it is there, so the program and
# the reader both find it when they start.
bash "$here/xvfb.sh" 1280x1024x24 dbus-run-session -- bash -c '
  if ! dbus-send --session --print-reply --reply-timeout=30000 --dest=org.a11y.Bus /org/a11y/bus \
         org.a11y.Bus.GetAddress >/dev/null; then
    echo "FAIL: no accessibility bus"
    exit 1
  fi
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$0" & pid=$!
  /usr/bin/python3 "$1"; rc=$?
  kill $pid; wait $pid 2>/dev/null
  exit $rc' "$program" "$here/check_desktop.py" 2>&1 | grep -v -e "fd limit" -e XDG_RUNTIME_DIR -e "dbus-daemon" -e SpiRegistry
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
exit $status
