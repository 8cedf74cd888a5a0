#!/usr/bin/env bash
# The program loads, binds the crate library and runs its event loop until stopped.
set -uo pipefail
QT_QPA_PLATFORM=offscreen timeout 3 "$1"
rc=$?
if [ $rc -ne 124 ]; then
  echo "qx_synch ended by itself with code $rc"
  exit 1
fi
