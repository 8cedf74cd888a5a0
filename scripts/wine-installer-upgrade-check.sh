#!/usr/bin/env bash
# Upgrades and a running program, silent installs under Wine in a prefix of
# this check's own: 0.1.0 (scripts/old-installer.sh) and this version each
# upgraded into another folder take a hand-placed maker's zmkapi.dll along
# (the old folder then gone, 0.1.0's empty vendor key too); an earlier
# version whose uninstaller fails stops the install (exit 4) with nothing
# changed; a running qx_synch_cli.exe of the folder stops it (exit 3) with
# nothing changed, interactively too (Retry or Cancel), and once it has
# ended the install goes on; a zmkapi.dll
# whose driver DLL is missing is refused (exit 2).
# Usage: wine-installer-upgrade-check.sh BUILD_DIR WINE MAKER_LIKE FAILING_UNINSTALLER NEEDS_DRIVER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 wine=$2 makerlike=$3 failing=$4 needy=$5
export WINEDEBUG=-all
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
fail() { echo "wine-installer-upgrade-check: $*" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
watch_pid=
trap '[ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null; "$wineserver" -k 2>/dev/null' EXIT
flush() { timeout 120 "$wineserver" -w; }
winpath() { echo "Z:${1//\//\\}"; }

out=$build/installer-upgrade-check
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G NSIS -B "$out/new" >"$out/new.log" 2>&1) || { cat "$out/new.log" >&2; fail "cpack failed"; }
installer=$(ls "$out"/new/qx_synch-*-win??.exe) || fail "cpack made no installer"
old_installer=$(bash "$here/old-installer.sh" "$build" "$out/old") || fail "0.1.0's installer could not be made"
arch=$(basename "$installer" .exe)
arch=${arch##*-}

drive_c=$WINEPREFIX/drive_c
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$arch"
vendor_key='HKLM\Software\qx_synch developers'
reg() { "$wine" reg "$@" 2>/dev/null | tr -d '\r'; }
entry() { reg query "$key" /reg:32; }
# Silent install of INSTALLER into C:\FOLDER with the given options; its exit status.
install_with() {
  local with=$1 to=$2
  shift 2
  timeout 180 "$wine" "$with" /S "$@" "/D=C:\\$to"
  local rc=$?
  flush
  return $rc
}
uninstall() {
  timeout 180 "$wine" "C:\\$1\\Uninstall.exe" /S || fail "the silent uninstall of C:\\$1 failed"
  flush
}
# The folder's files with their checksums, and the uninstall entry: what "nothing changed" compares.
state() {
  (cd "$drive_c" && find qx_up_* -type f -exec md5sum {} + 2>/dev/null | sort)
  entry
  reg query "$vendor_key" /s /reg:32
}
clean() {
  rm -rf "$drive_c"/qx_up_*
  reg delete "$key" /f /reg:32 >/dev/null
  reg delete "$vendor_key" /f /reg:32 >/dev/null
  flush
}
clean

# A zmkapi.dll whose driver DLL is nowhere: refused, nothing installed.
install_with "$installer" qx_up_needy "/ZMKAPI=$(winpath "$needy")"
rc=$?
[ "$rc" = 2 ] || fail "/ZMKAPI= of a DLL lacking its driver: exit $rc, wanted 2"
[ ! -e "$drive_c/qx_up_needy" ] && ! entry >/dev/null || fail "/ZMKAPI= of a DLL lacking its driver: something was installed"
echo "/ZMKAPI=$(basename "$(dirname "$needy")")/zmkapi.dll (its driver missing): refused (exit $rc), nothing installed"

# Into another folder with the simulated crates asked for: the stand-in
# there, the maker's DLL left where it was, never moved over and lost.
clean
install_with "$installer" qx_up_old "/ZMKAPI=$(winpath "$makerlike")" || fail "the install with the maker's DLL failed"
install_with "$installer" qx_up_sim /ZMKAPI=simulated || fail "the upgrade with /ZMKAPI=simulated failed"
[ -e "$drive_c/qx_up_sim/zmkapi.dll" ] && ! cmp -s "$makerlike" "$drive_c/qx_up_sim/zmkapi.dll" ||
  fail "upgrade with /ZMKAPI=simulated: the new folder's zmkapi.dll is not the stand-in"
cmp -s "$makerlike" "$drive_c/qx_up_old/zmkapi.dll" ||
  fail "upgrade with /ZMKAPI=simulated: the maker's zmkapi.dll is gone from C:\\qx_up_old"
echo "upgrade with /ZMKAPI=simulated, C:\\qx_up_old to C:\\qx_up_sim: the stand-in there, the maker's zmkapi.dll left in C:\\qx_up_old"

# Upgrades into another folder, from 0.1.0 and from this version.
for from in 0.1.0 this; do
  clean
  if [ $from = 0.1.0 ]; then
    install_with "$old_installer" qx_up_old || fail "0.1.0's install failed"
    cp "$makerlike" "$drive_c/qx_up_old/zmkapi.dll"  # by hand, as 0.1.0 had no choice
    reg query "$vendor_key" /s /reg:32 | grep -q . || fail "0.1.0's install wrote no $vendor_key"
  else
    install_with "$installer" qx_up_old "/ZMKAPI=$(winpath "$makerlike")" || fail "the install with the maker's DLL failed"
  fi
  entry | grep -q "DisplayName" || fail "$from: no uninstall entry"
  install_with "$installer" qx_up_new || fail "the upgrade from $from into another folder failed"
  cmp -s "$makerlike" "$drive_c/qx_up_new/zmkapi.dll" || fail "upgrade from $from: the new folder's zmkapi.dll is not the maker's"
  [ ! -e "$drive_c/qx_up_old" ] || fail "upgrade from $from: C:\\qx_up_old still holds: $(cd "$drive_c/qx_up_old" && find . -type f)"
  entry | grep -q "InstallLocation *REG_SZ *C:\\\\qx_up_new$" || fail "upgrade from $from: the uninstall entry is not the new folder's"
  ! reg query "$vendor_key" /reg:32 >/dev/null || fail "upgrade from $from: $vendor_key is left"
  echo "upgrade from $from, C:\\qx_up_old to C:\\qx_up_new: the maker's zmkapi.dll went along, C:\\qx_up_old is gone, no vendor key"
done

# The stops' install logs, outside the folders "nothing changed" compares.
logs=$drive_c/qx_logs
mkdir -p "$logs"
log_of() { iconv -f UTF-16 -t UTF-8 "$logs/$1" 2>/dev/null | tr -d '\r'; }
# The log of a stop ends with why, on one line, and that nothing was changed.
stop_logged() {
  local log what=$1 reason=$2 last=$3
  log=$(log_of "$what.log")
  tail -n 2 <<<"$log" | head -n 1 | grep -qE "^Stopped: $reason$" && [ "$(tail -n 1 <<<"$log")" = "$last" ] ||
    { echo "$log" >&2; fail "the install log of $what lacks its stop"; }
  echo "  its log ends: $(tail -n 2 <<<"$log" | head -n 1) / $last"
}
# A silent install into C:\FOLDER that must stop with exit code WANT, nothing
# changed, its log ending with REASON and LAST.
install_stops() {  # WHAT WANT FOLDER LOG REASON LAST
  local what=$1 want=$2 to=$3 log=$4 reason=$5 last=$6 before rc
  before=$(state)
  install_with "$installer" "$to" "/LOG=C:\\qx_logs\\$log.log"
  rc=$?
  [ "$rc" = "$want" ] || fail "$what: exit $rc, wanted $want"
  [ "$(state)" = "$before" ] || { diff <(echo "$before") <(state) >&2; fail "$what: something changed"; }
  echo "$what: exit $rc, nothing changed"
  stop_logged "$log" "$reason" "$last"
}

# An earlier version whose uninstaller fails: the install stops, nothing changed.
cp "$drive_c/qx_up_new/Uninstall.exe" "$out/Uninstall.exe"
cp "$failing" "$drive_c/qx_up_new/Uninstall.exe"
install_stops "the installed version's uninstaller fails" 4 qx_up_other exit4 \
  'the installed version in C:\\qx_up_new could not be removed \(its uninstaller .* ended with [0-9]+\)$' \
  "Nothing was installed. Exit code 4."
cp "$out/Uninstall.exe" "$drive_c/qx_up_new/Uninstall.exe"

# A running qx_synch_cli.exe of the folder: the install stops, nothing changed.
(cd "$drive_c/qx_up_new" && exec timeout 120 "$wine" qx_synch_cli.exe -c QX-C-000117 watch 60 >/dev/null 2>&1) &
watch_pid=$!
running=1
for _ in $(seq 100); do
  "$wine" "$build/packaging/running_check.exe" 'C:\qx_up_new' qx_synch_cli.exe >/dev/null && running=0 || break
  sleep 0.2
done
[ "$running" = 1 ] || fail "qx_synch_cli.exe did not start"
install_stops "qx_synch_cli.exe of C:\\qx_up_new running" 3 qx_up_new exit3 \
  'a program of the folder is running: C:\\qx_up_new\\qx_synch_cli\.exe' \
  "Nothing was changed. Exit code 3."
kill "$watch_pid" 2>/dev/null
wait "$watch_pid" 2>/dev/null
watch_pid=
"$wineserver" -k 2>/dev/null
flush
# The same asked interactively, on an X server of its own: nothing changed either.
before=$(state)
bash "$here/../tests/xvfb.sh" 1024x768x24 bash "$here/wine-installer-running-dialog.sh" "$wine" "$installer" \
  "$drive_c/qx_up_new" 'C:\qx_up_new' "$build/packaging/running_check.exe" "$out/running-program.png" ||
  fail "the installer's question about the running program"
flush
[ "$(state)" = "$before" ] || { diff <(echo "$before") <(state) >&2; fail "after the question about the running program: something changed"; }
echo "asked interactively: nothing changed (screenshot: $out/running-program.png)"
install_with "$installer" qx_up_new || fail "the reinstall once qx_synch_cli.exe ended failed"
cmp -s "$makerlike" "$drive_c/qx_up_new/zmkapi.dll" || fail "the reinstall lost the maker's zmkapi.dll"
echo "once it has ended: reinstalled, the maker's zmkapi.dll kept"
uninstall qx_up_new
clean
