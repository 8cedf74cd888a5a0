#!/usr/bin/env bash
# The stand-in library exports exactly the nine crate-library functions, by
# their plain names: its dynamic symbols, or, given MinGW's objdump, a DLL's
# export table (undecorated also where the functions are __stdcall).
# Usage: check_exports.sh LIBRARY [OBJDUMP]
set -euo pipefail
expected="ZMK_Close ZMK_Config ZMK_GetCrateInfo ZMK_GetCrates ZMK_Init ZMK_MakeStartMark ZMK_Open ZMK_StartSecondMark ZMK_StopSecondMark"
if [ $# -ge 2 ]; then
  table=$("$2" -p "$1")
  actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | awk '/\[/ && !/Table/ {print $NF}')
else
  actual=$(nm -D --defined-only "$1" | awk '{print $3}')
fi
actual=$(sort <<<"$actual" | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exported: $actual"
