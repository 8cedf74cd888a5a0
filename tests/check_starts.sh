#!/usr/bin/env bash
# The program loads, binds the crate library, maps its window on a real X
# server (a free Xvfb display) and runs its event loop until stopped.
set -uo pipefail
program=$1
if [ -z "${QX_IN_XVFB:-}" ]; then
  QX_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
"$program" &
pid=$!
if ! timeout 10 xdotool search --sync --onlyvisible --name '^ZMK-QX_SYNCH$' >/dev/null; then
  echo "qx_synch mapped no window titled ZMK-QX_SYNCH within 10 s"
  kill "$pid" 2>/dev/null
  exit 1
fi
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "qx_synch ended by itself with code $?"
  exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
