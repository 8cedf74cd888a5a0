#!/usr/bin/env bash
# The real window under Wine with a maker's kind of zmkapi.dll whose listing
# takes two seconds: two more real X clicks on "Od" while it lists start no
# second scan; a click after it does. (Qt's Windows platform stamps input as
# it takes it, so this proves the window drops what was queued meanwhile.)
# Usage: wine-slow-scan-check.sh BUILD_DIR WINE SLOW_ZMKAPI.dll   (in WINEPREFIX, made if new)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1 wine=$2 dll=$3
bash "$here/scripts/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
source "$here/tests/rerun_in_xvfb.sh" 1280x1024x24 "$@"
export WINEDEBUG=-all
unset QT_QPA_PLATFORM WINEQT_QPA_PLATFORM
scratch=$(mktemp -d -p "${TMPDIR:-/tmp}" wine-slow-scan.XXXXXX)
wineserver=$(dirname "$wine")/wineserver
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; "$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT
fail() { echo "wine-slow-scan-check: $*" >&2; cat "$scratch/program.log" >&2; exit 1; }

folder=$scratch/qx_synch
cmake --install "$build" --prefix "$folder" >/dev/null || fail "install failed"
cp "$dll" "$folder/zmkapi.dll" || exit 1
calls=$scratch/calls
export QX_SLOW_CALLS="Z:${calls//\//\\}"
scans() { [ -f "$calls" ] && wc -l <"$calls" || echo 0; }

(cd "$folder" && exec "$wine" qx_synch.exe) >"$scratch/program.log" 2>&1 &
pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^ZMK-QX_SYNCH$' | head -1)
[ -n "$window" ] || { cat "$scratch/program.log" >&2; fail "no window titled ZMK-QX_SYNCH mapped"; }
sleep 3
# "Od" is at (16, 8, 121 x 25) in the client area, at the X window's origin.
click() { xdotool mousemove --window "$window" --sync 76 20 click 1; }
for _ in $(seq 20); do
  click
  sleep 0.5
  [ "$(scans)" -ge 1 ] && break
done
[ "$(scans)" = 1 ] || fail "a click on Od started no scan"
# The pointer is on Od already: plain clicks (xdotool's mousemove --sync
# waits many seconds while the window cannot answer).
xdotool click 1
sleep 0.6
xdotool click 1
sleep 6
[ "$(scans)" = 1 ] || fail "two clicks during the slow listing made $(($(scans) - 1)) more scans"
echo "a click on Od, and two more while its listing took 2 s: 1 scan"
click
for _ in $(seq 60); do
  [ "$(scans)" -ge 2 ] && break
  sleep 0.5
done
[ "$(scans)" = 2 ] || fail "a click after the scan started $(($(scans) - 1)) scans"
echo "a click after it: the second scan"
