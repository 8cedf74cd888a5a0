#!/usr/bin/env bash
# The installer's check of a chosen zmkapi.dll, under Wine, on a table of
# files: the stand-in (accepted, known as the stand-in), a maker's kind of
# library (accepted), one lacking a function, one of the other architecture,
# a program, a text file, a folder, a missing file (each refused, saying why).
# Usage: wine-zmkapi-check.sh WINE CHECKER ARCH STAND_IN MAKER_LIKE LACKING OTHER_ARCH_DLL EXE TEXT
# (in the build tree's WINEPREFIX, made before)
set -uo pipefail
wine=$1 checker=$2 arch=$3 standin=$4 makerlike=$5 lacking=$6 otherarch=$7 exe=$8 text=$9
export WINEDEBUG=-all
out_file=$(mktemp)
# The prefix is shared with the tests running beside this one: ending its
# wineserver would end their programs too.
trap 'rm -f "$out_file"' EXIT
[ "$arch" = win64 ] && other="a 32-bit DLL: use the win32 installer" || other="a 64-bit DLL: use the win64 installer"
winpath() { echo "Z:${1//\//\\}"; }

failed=0
while IFS='|' read -r file code reason; do
  "$wine" "$checker" "$(winpath "$file")" >"$out_file"
  got=$?
  out=$(tr -d '\r' <"$out_file")
  if [ "$got" = "$code" ] && [ "$out" = "$reason" ]; then
    echo "ok   $(basename "$(dirname "$file")")/$(basename "$file"): $got ${out:+"$out"}"
  else
    echo "FAIL $file: exit $got \"$out\", wanted $code \"$reason\"" >&2
    failed=1
  fi
done <<EOF2
$standin|3|
$makerlike|0|
$lacking|1|not the whole crate library: it does not export ZMK_MakeStartMark
$otherarch|1|$other
$exe|1|a program, not a DLL
$text|1|not a Windows DLL (no MZ header)
$(dirname "$standin")|1|a folder, not a DLL
$(dirname "$standin")/no-such-zmkapi.dll|1|no such file
EOF2
exit $failed
