#!/usr/bin/env bash
# qx_synch_cli.exe in a real console under Wine, read back from the screen by
# console_readback.exe, on an X display of its own (Wine's console is a window).
# Usage: check_console.sh WINE console_readback.exe
# In WINEPREFIX (made if new); qx_synch_cli.exe beside console_readback.exe.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wine=$1 readback=$2
export WINEDEBUG=-all
bash "$here/scripts/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
cd "$(dirname "$readback")" || exit 1
# The prefix is this check's while it runs (see check_convention.sh).
wineserver=$(dirname "$wine")/wineserver
"$wineserver" -k 2>/dev/null
trap '"$wineserver" -k 2>/dev/null' EXIT
bash "$here/tests/xvfb.sh" 1024x768x24 "$wine" "$(basename "$readback")" qx_synch_cli.exe
