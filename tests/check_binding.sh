#!/usr/bin/env bash
# The program given a crate library that lacks one of the nine functions ends
# at load, naming the function, before any window exists.
set -uo pipefail
program=$1 lacking_dir=$2
err=$(LD_LIBRARY_PATH="$lacking_dir" QT_QPA_PLATFORM=offscreen timeout 5 "$program" 2>&1 >/dev/null)
rc=$?
if [ $rc -eq 124 ] || [ $rc -eq 0 ]; then
  echo "qx_synch ran with a library lacking ZMK_MakeStartMark (rc $rc)"
  exit 1
fi
if ! grep -q "ZMK_MakeStartMark" <<<"$err"; then
  echo "qx_synch ended (rc $rc) without naming the missing function: $err"
  exit 1
fi
echo "refused at load: $err"
