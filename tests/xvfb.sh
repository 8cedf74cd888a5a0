#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb picks a free display itself
# (-displayfd), so tests run at once, here or by other programs on the
# machine, never race for one number; the server is gone when this returns.
# Only holders of its cookie may connect, and it never resets: by default an X
# server resets when its last client leaves, and a client connecting meanwhile
# is refused ("could not connect to display"), as when a short-lived helper
# (xdotool, the accessibility bus launcher) quits just as the program starts.
# Usage: xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -uo pipefail
screen=$1
shift
scratch=$(mktemp -d)
server=
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
export XAUTHORITY=$scratch/Xauthority
# What the programs started here keep (sockets, caches, settings) goes with the server.
export XDG_RUNTIME_DIR=$scratch/runtime XDG_CACHE_HOME=$scratch/cache XDG_CONFIG_HOME=$scratch/config \
       XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
mkdir -m 700 "$XDG_RUNTIME_DIR"
cookie=$(mcookie)
: >"$XAUTHORITY"
# The server takes every cookie in the file, whatever display it names.
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" \
  3>"$scratch/display" 2>"$scratch/log" &
server=$!
# The number arrives once the server accepts clients; end of file if it died.
if ! read -r -t 30 number <"$scratch/display" || [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=:$number
if ! xdpyinfo >/dev/null 2>"$scratch/probe"; then
  echo "Xvfb on $DISPLAY does not answer:" >&2
  cat "$scratch/probe" "$scratch/log" >&2
  exit 1
fi
"$@"
