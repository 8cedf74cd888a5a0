#!/usr/bin/env bash
# Programs built against a crate library given by path (ZMKAPI_LIBRARY) bind
# that very file when they load, not a stand-in of the build's own.
# Usage: check_given_library.sh LIBRARY PROGRAM...
set -uo pipefail
library=$1
shift
for program in "$@"; do
  bound=$(ldd "$program" | grep 'libzmkapi')
  echo "$(basename "$program"): $bound"
  grep -qF "=> $library " <<<"$bound" || { echo "FAIL: $(basename "$program") does not bind $library"; exit 1; }
done
