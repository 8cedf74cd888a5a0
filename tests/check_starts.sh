#!/usr/bin/env bash
# The program loads, binds the crate library, maps its window on a real X
# server (a free Xvfb display) and runs its event loop until stopped. It is
# given Qt's own options, which it must not act on: an unknown platform, and a
# style sheet that is a FIFO nobody writes, so that reading it would hang.
# The window's class is the one its desktop entry names.
# Usage: check_starts.sh PROGRAM DESKTOP_ENTRY
set -uo pipefail
program=$1 desktop=$2
if [ -z "${QX_IN_XVFB:-}" ]; then
  QX_IN_XVFB=1 exec bash "$(dirname "$0")/xvfb.sh" 1280x1024x24 bash "$0" "$@"
fi
unset QT_QPA_PLATFORM
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkfifo "$scratch/style.qss"
"$program" -platform nonexistent -stylesheet "$scratch/style.qss" -style nonexistent &
pid=$!
if ! id=$(timeout 10 xdotool search --sync --onlyvisible --name '^ZMK-QX_SYNCH$' | head -1) || [ -z "$id" ]; then
  echo "qx_synch mapped no window titled ZMK-QX_SYNCH within 10 s"
  kill "$pid" 2>/dev/null
  exit 1
fi
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "qx_synch ended by itself with code $?"
  exit 1
fi
class=$(xprop -id "$id" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop")
kill "$pid"
wait "$pid" 2>/dev/null
if [ -z "$wanted" ] || [ "$class" != "$wanted" ]; then
  echo "window class \"$class\", desktop entry's StartupWMClass \"$wanted\""
  exit 1
fi
echo "window $id mapped, class $class"
exit 0
