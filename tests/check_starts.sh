#!/usr/bin/env bash
# The program loads, binds the crate library, maps its window on a real X
# server (a free Xvfb display) and runs its event loop until stopped. It is
# started through a link of another name and given Qt's own options, which it
# must not act on: an unknown platform, and a style sheet that is a FIFO
# nobody writes, so that reading it would hang. The window's class and
# instance are the ones its desktop entry names, and it carries an icon.
# Without a display it says so in one line and ends with 1; with one that
# does not answer, it says so after Qt's own warning, and ends with 1.
# Usage: check_starts.sh PROGRAM DESKTOP_ENTRY
set -uo pipefail
program=$1 desktop=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "${QX_IN_XVFB:-}" ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$scratch/out" 2>"$scratch/err"
  rc=$?
  if [ $rc -ne 1 ] || [ -s "$scratch/out" ] || [ "$(wc -l <"$scratch/err")" -ne 1 ] ||
     ! grep -q 'needs a graphical display.*xvfb-run' "$scratch/err"; then
    echo "without a display: exit $rc, stdout '$(cat "$scratch/out")', stderr '$(cat "$scratch/err")'"
    exit 1
  fi
  echo "without a display: exit 1, $(cat "$scratch/err")"
  # A display named but not answering: Qt's own word on it, then ours.
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$scratch/none:0" "$program" >"$scratch/out" 2>"$scratch/err"
  rc=$?
  if [ $rc -ne 1 ] || [ -s "$scratch/out" ] ||
     ! grep -q "could not open a window on the graphical display (DISPLAY=$scratch/none:0).*xvfb-run" <<<"$(tail -1 "$scratch/err")"; then
    echo "with a display that does not answer: exit $rc, stdout '$(cat "$scratch/out")', stderr '$(cat "$scratch/err")'"
    exit 1
  fi
  echo "with a display that does not answer: exit 1, $(tail -1 "$scratch/err")"
  rm -rf "$scratch"
fi
source "$(dirname "$0")/rerun_in_xvfb.sh" 1280x1024x24 "$@"
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
mkfifo "$scratch/style.qss"
ln -s "$(readlink -f "$program")" "$scratch/qx-synch-link"
"$scratch/qx-synch-link" -platform nonexistent -stylesheet "$scratch/style.qss" -style nonexistent &
pid=$!
if ! id=$(timeout 40 xdotool search --sync --onlyvisible --name '^ZMK-QX_SYNCH$' | head -1) || [ -z "$id" ]; then
  echo "qx_synch mapped no window titled ZMK-QX_SYNCH within 40 s"
  kill "$pid" 2>/dev/null
  exit 1
fi
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "qx_synch ended by itself with code $?"
  exit 1
fi
class=$(xprop -id "$id" WM_CLASS)
icon=$(xprop -id "$id" -notype 32c _NET_WM_ICON | head -c 200)
kill "$pid"
wait "$pid" 2>/dev/null
wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop")
echo "$class"
if [ -z "$wanted" ] || [ "$class" != "WM_CLASS(STRING) = \"$wanted\", \"$wanted\"" ]; then
  echo "window class not the desktop entry's StartupWMClass \"$wanted\""
  exit 1
fi
# Width, height, then the pixels: a real picture, not an empty property.
read -r width height _ <<<"$(sed -n 's/^_NET_WM_ICON = //p' <<<"$icon" | tr -d ,)"
if [ -z "${width:-}" ] || [ "$width" -lt 16 ] || [ "$height" -lt 16 ]; then
  echo "no window icon: $icon"
  exit 1
fi
echo "window $id mapped, class $wanted, icon ${width}x${height} first"
exit 0
