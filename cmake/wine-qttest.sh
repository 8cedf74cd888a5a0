#!/usr/bin/env bash
# Runs a QtTest program of a Windows cross build under Wine, as ctest's
# launcher. Wine keeps QT_* variables from a Windows program but passes
# WINEQT_* on as QT_*; QtTest on Windows logs to the debugger when its output
# is not a console, so the log goes to a file here and is printed after.
# Without a font folder the offscreen platform has no fonts on Windows: it
# gets those of the Windows folder, as the windows platform does.
# Usage: wine-qttest.sh WINE PROGRAM.exe [ARG...]
set -uo pipefail
wine=$1 program=$2
shift 2
while IFS='=' read -r name _; do
  export "WINE$name=${!name}"
done < <(env | grep -E '^QT_[A-Z_]+=' || true)
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-C:/windows/Fonts}
log=$(mktemp -p . "$(basename "$program" .exe).XXXXXX.txt")
"$wine" "$program" -o "$(basename "$log"),txt" "$@"
status=$?
cat "$log"
rm -f "$log"
exit $status
