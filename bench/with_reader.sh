#!/usr/bin/env bash
# Runs a command on an X server and a session bus of its own, with Qt's
# accessibility on and reader.py reading every object the program shows, as a
# screen reader would. Writes the reader's "reads failed" to READS when given.
# Usage: with_reader.sh READS|- COMMAND [ARG...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
reads=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch
bash "$here/../tests/xvfb.sh" 1280x1024x24 dbus-run-session -- bash -c '
  scratch=$1 reads=$2 here=$3
  shift 3
  if ! dbus-send --session --print-reply --reply-timeout=30000 --dest=org.a11y.Bus /org/a11y/bus \
         org.a11y.Bus.GetAddress >/dev/null; then
    echo "with_reader.sh: no accessibility bus" >&2
    exit 1
  fi
  /usr/bin/python3 "$here/reader.py" "$scratch/ready" "$scratch/reads" &
  reader=$!
  for _ in $(seq 100); do
    [ -s "$scratch/ready" ] && break
    sleep 0.1
  done
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
  rc=$?
  kill -TERM "$reader" 2>/dev/null
  wait "$reader"
  [ "$reads" = - ] || cp "$scratch/reads" "$reads"
  exit $rc' bash "$scratch" "$reads" "$here" "$@" 2> >(grep -v -e "fd limit" -e "dbus-daemon" -e SpiRegistry -e "ca.desrt.dconf" >&2)
