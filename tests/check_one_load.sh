#!/usr/bin/env bash
# The controller reads both halves of the mark counters in one 32-bit load
# (MarkCounters at offset 28 of the record), in the cross-built object code.
# Usage: check_one_load.sh OBJDUMP CRATECONTROLLER_OBJECT
set -uo pipefail
objdump=$1 object=$2
code=$("$objdump" -d --no-show-raw-insn -C "$object") || { echo "FAIL: $objdump cannot read $object"; exit 1; }
body=$(awk '/<TCrateController::ReadMarkCounters\(\) const>:/,/^$/' <<<"$code")
[ -n "$body" ] || { echo "FAIL: no TCrateController::ReadMarkCounters() in $object"; exit 1; }
loads=$(grep -E '0x1[cdef]\(' <<<"$body")
echo "reads of bytes 28 to 31:"
echo "$loads"
if [ "$(grep -c . <<<"$loads")" -ne 1 ] || ! grep -qE 'mov +0x1c\(%[a-z]+\),%[re][a-z]+' <<<"$loads"; then
  echo "FAIL: the counters are not read in one 32-bit load"
  exit 1
fi
