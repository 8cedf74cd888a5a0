#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb picks a free display itself
# (-displayfd), so tests run at once, here or by other programs on the
# machine, never race for one number; the server is gone when this returns.
# Usage: xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -uo pipefail
screen=$1
shift
scratch=$(mktemp -d)
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$scratch/display" 2>"$scratch/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$scratch"' EXIT
if ! read -r -t 30 number <"$scratch/display" || [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/log" >&2
  exit 1
fi
DISPLAY=:$number "$@"
