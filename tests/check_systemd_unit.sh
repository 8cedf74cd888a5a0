#!/usr/bin/env bash
# The shipped unit template, as systemd itself reads it: an instance for a
# serial, its manual page found. systemd-analyze reads unit files offline, so
# no running systemd is needed; any word of it (a warning too) fails.
# Usage: check_systemd_unit.sh UNIT_TEMPLATE MANUAL_PAGE
set -uo pipefail
unit=$1 manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/units" "$work/man/man1"
cp "$unit" "$work/units/"
ln -s "$manual" "$work/man/man1/qx_synch_cli.1"
instance=$(basename "$unit" | sed 's/@\.service$/@QX-C-000117.service/')
cd "$work/units" || exit 1
said=$(MANPATH="$work/man" SYSTEMD_LOG_COLOR=0 systemd-analyze verify "$instance" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$said" ]; then
  echo "FAIL: systemd-analyze verify (status $status):"
  echo "$said"
  exit 1
fi
echo "systemd-analyze verify $instance: no complaint"
