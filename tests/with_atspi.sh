#!/usr/bin/env bash
# Runs a Qt test program on an X server and a session bus of its own, with an
# accessibility bus, so that Qt's accessibility is active and its events are
# sent (the offscreen platform sends none).
# Usage: with_atspi.sh PROGRAM [ARG...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
bash "$here/xvfb.sh" 640x480x24 dbus-run-session -- bash -c '
  # Asking for the accessibility bus starts it (activated as on a desktop)
  # and answers once it is there, so the program and the reader both find it.
  if ! dbus-send --session --print-reply --reply-timeout=30000 --dest=org.a11y.Bus /org/a11y/bus \
         org.a11y.Bus.GetAddress >/dev/null; then
    echo "FAIL: no accessibility bus"
    exit 1
  fi
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
  rc=$?
  exit $rc' bash "$@" 2>&1 |
  grep -v -e "fd limit" -e "dbus-daemon" -e SpiRegistry -e "ca.desrt.dconf"
exit "${PIPESTATUS[0]}"
