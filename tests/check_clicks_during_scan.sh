#!/usr/bin/env bash
# The window's test of clicks on Od during a slow listing, with real X input:
# on an X server of its own with a window manager (openbox), which the window
# needs to become active.
# Usage: check_clicks_during_scan.sh FORM_TESTS
source "$(dirname "$0")/rerun_in_xvfb.sh" 1280x1024x24 "$@"
set -uo pipefail
program=$1
scratch=$(mktemp -d)
export HOME=$scratch  # openbox keeps its files here
wm=
trap 'kill "$wm" 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 400); do
  grep -q 'window id' <<<"$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" && break
  sleep 0.1
done
# A session bus of its own, as on a desktop: without one, the failed
# connection of Qt's accessibility bridge leaves libdbus memory that
# LeakSanitizer reports.
QT_QPA_PLATFORM=xcb dbus-run-session -- "$program" realClicksOnOdDuringASlowScanDoNotScanAgain
