#!/usr/bin/env bash
# The installer's question about a running program, interactively, on the X
# server it runs on (tests/xvfb.sh): with qx_synch_cli.exe of FOLDER running,
# the installer names it at start; Cancel ends it with exit code 3; closed
# program and Retry lead on to the welcome page. Read back with tesseract.
# Usage: wine-installer-running-dialog.sh WINE INSTALLER FOLDER WINDOWS_FOLDER RUNNING_CHECK PNG
set -uo pipefail
wine=$1 installer=$2 folder=$3 winfolder=$4 running_check=$5 png=$6
fail() { echo "wine-installer-running-dialog: $*" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
scratch=$(mktemp -d)
cli= setup=
trap 'kill $cli $setup 2>/dev/null; "$wineserver" -k 2>/dev/null; rm -rf "$scratch"' EXIT

start_cli() {
  (cd "$folder" && exec timeout 120 "$wine" qx_synch_cli.exe -c QX-C-000117 watch 100 >/dev/null 2>&1) &
  cli=$!
  for _ in $(seq 150); do
    ! "$wine" "$running_check" "$winfolder" qx_synch_cli.exe >/dev/null && return 0
    sleep 0.2
  done
  fail "qx_synch_cli.exe did not start"
}
# Reads the installer's window until the pattern (extended regex) is on it,
# for 60 s at most (tesseract reads nothing of a whole, mostly black screen).
read_screen() {
  local text
  for _ in $(seq 30); do
    import -window "$window" "$scratch/shot.png" 2>/dev/null &&
      convert "$scratch/shot.png" -resize 300% "$scratch/big.png" &&
      text=$(tesseract "$scratch/big.png" - 2>/dev/null)
    grep -qiE "$1" <<<"$text" && { tr -s '\n' <<<"$text" | sed 's/^/  | /'; return 0; }
    sleep 2
  done
  printf 'screen read:\n%s\n' "$text" >&2
  return 1
}
setup_window() { timeout 60 xdotool search --sync --onlyvisible --name 'qx_synch' | head -1; }

start_cli
"$wine" "$installer" "/D=$winfolder" &
setup=$!
window=$(setup_window)
[ -n "$window" ] || fail "no window of the installer"
read_screen 'is running' || fail "the installer did not say that qx_synch_cli.exe is running"
cp "$scratch/shot.png" "$png"
xdotool key --window "$window" Escape 2>/dev/null
wait $setup
rc=$?
setup=
[ "$rc" = 3 ] || fail "Cancel: exit $rc, wanted 3"
echo "Cancel: exit $rc"

"$wine" "$installer" "/D=$winfolder" &
setup=$!
window=$(setup_window)
read_screen 'is running' >/dev/null || fail "the installer did not say again that qx_synch_cli.exe is running"
kill $cli
wait $cli 2>/dev/null
cli=
sleep 1
xdotool key --window "$window" r 2>/dev/null
for _ in $(seq 100); do
  next=$(setup_window)
  [ -n "$next" ] && [ "$next" != "$window" ] && break
  sleep 0.2
done
window=$next
read_screen 'Welcome' >/dev/null || fail "Retry after closing it did not lead on"
echo "closed, then Retry: the welcome page"
kill $setup
