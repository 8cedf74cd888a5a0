#!/usr/bin/env bash
# The installer's check of a chosen zmkapi.dll, under Wine, on a table of
# files: the stand-in (accepted, known as the stand-in), a maker's kind of
# library (accepted), one that imports a driver DLL (accepted with the driver
# beside it, else refused naming it), one lacking a function, ones exporting
# GCC's and MSVC's decorated names, one of the other architecture, a program,
# a text file, a folder, a missing file (each refused, saying why, no word
# said twice after the installer's "FILE cannot be the crate library: ").
# Usage: wine-zmkapi-check.sh WINE CHECKER ARCH STAND_IN MAKER_LIKE LACKING OTHER_ARCH_DLL EXE TEXT
#        DECORATED_GCC DECORATED_MSVC NEEDS_DRIVER DRIVER
# (in the build tree's WINEPREFIX, made before)
set -uo pipefail
wine=$1 checker=$2 arch=$3 standin=$4 makerlike=$5 lacking=$6 otherarch=$7 exe=$8 text=$9
gcc=${10} msvc=${11} needy=${12} driver=${13}
export WINEDEBUG=-all
out_file=$(mktemp)
beside=$(mktemp -d)
# The prefix is shared with the tests running beside this one: ending its
# wineserver would end their programs too.
trap 'rm -f "$out_file"; rm -rf "$beside"' EXIT
cp "$needy" "$driver" "$beside/" || exit 1
drivername=$(basename "$driver")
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
$lacking|1|it does not export ZMK_MakeStartMark
$gcc|1|it exports decorated names (ZMK_Init@4..., as GCC writes them without --kill-at), not the plain names: ZMK_Init, ZMK_Open, ZMK_Close, ZMK_GetCrates, ZMK_GetCrateInfo, ZMK_Config, ZMK_StartSecondMark, ZMK_StopSecondMark, ZMK_MakeStartMark
$msvc|1|it exports decorated names (_ZMK_Init@4..., as MSVC writes them), not the plain names: ZMK_Init, ZMK_Open, ZMK_Close, ZMK_GetCrates, ZMK_GetCrateInfo, ZMK_Config, ZMK_StartSecondMark, ZMK_StopSecondMark, ZMK_MakeStartMark
$needy|4|it needs $drivername, found neither in Windows nor beside it
$beside/$(basename "$needy")|0|
$otherarch|1|$other
$exe|1|a program, not a DLL
$text|1|not a Windows DLL (no MZ header)
$(dirname "$standin")|1|a folder, not a DLL
$(dirname "$standin")/no-such-zmkapi.dll|1|no such file
EOF2
exit $failed
