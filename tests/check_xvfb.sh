#!/usr/bin/env bash
# The X server the window checks run on (xvfb.sh) keeps its state when a
# client leaves: a server that resets then refuses whoever connects during the
# reset, and forgets the root window's properties. And it refuses a client
# without its cookie.
# Usage: check_xvfb.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/xvfb.sh" 320x240x24 bash -c '
  xprop -root -f QX_PROBE 8s -set QX_PROBE kept || exit 1
  for i in 1 2 3 4 5; do
    sleep 0.1
    if ! grep -q "\"kept\"" <<<"$(xprop -root QX_PROBE 2>&1)"; then
      echo "FAIL: the server reset when a client left"
      exit 1
    fi
  done
  if XAUTHORITY=/dev/null xprop -root -len 0 WM_NAME >/dev/null 2>&1; then
    echo "FAIL: a client without the cookie connected"
    exit 1
  fi
  echo "ok: state kept across clients, cookie required"'
