#!/usr/bin/env bash
# The stand-in library exports exactly the nine crate-library functions.
set -euo pipefail
expected="ZMK_Close ZMK_Config ZMK_GetCrateInfo ZMK_GetCrates ZMK_Init ZMK_MakeStartMark ZMK_Open ZMK_StartSecondMark ZMK_StopSecondMark"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
