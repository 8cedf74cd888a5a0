#!/usr/bin/env bash
# win64 and win32 installed side by side on one 64-bit Windows (Wine), each
# to its default folder: their own folders (the 32-bit one under Program
# Files (x86)), Start-menu folders and uninstall entries; uninstalling one
# leaves the other whole and working.
# Usage: wine-side-by-side-check.sh WIN64_BUILD WIN32_BUILD OUT   (in WINEPREFIX, 64-bit, made if new)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build64=$1 build32=$2 out=$3
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
unset WINEARCH
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
fail() { echo "wine-side-by-side-check: $*" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
trap '"$wineserver" -k 2>/dev/null' EXIT
flush() { timeout 120 "$wineserver" -w; }

rm -rf "$out"
mkdir -p "$out"
for arch in win64 win32; do
  build=build$([ $arch = win64 ] && echo 64 || echo 32)
  (cd "${!build}" && cpack -G NSIS -B "$out/$arch" >"$out/$arch.log" 2>&1) || { cat "$out/$arch.log" >&2; fail "cpack failed in ${!build}"; }
done

drive_c=$WINEPREFIX/drive_c
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
declare -A folder=([win64]="$drive_c/Program Files/qx_synch" [win32]="$drive_c/Program Files (x86)/qx_synch")
declare -A windows_folder=([win64]='C:\Program Files\qx_synch' [win32]='C:\Program Files (x86)\qx_synch')
declare -A menu_folder=([win64]="$menu/qx_synch" [win32]="$menu/qx_synch (32-bit)")
entry() {  # its values; fails where there is none
  local values
  values=$("$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$1" /reg:32 2>/dev/null) &&
    tr -d '\r' <<<"$values"
}
rm -rf "${folder[win64]}" "${folder[win32]}" "$menu"/qx_synch*
for arch in win64 win32; do
  "$wine" reg delete "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$arch" /f /reg:32 >/dev/null 2>&1
done

installed() {  # arch: its files, its Start-menu entry, its uninstall entry, its program
  local arch=$1 scan
  [ -f "${folder[$arch]}/qx_synch.exe" ] && [ -f "${folder[$arch]}/Uninstall.exe" ] || fail "$arch: not in ${windows_folder[$arch]}"
  [ -f "${menu_folder[$arch]}/ZMK-QX_SYNCH.lnk" ] || fail "$arch: no Start-menu entry in ${menu_folder[$arch]#"$drive_c"/}"
  entry "$arch" | grep -qF "InstallLocation    REG_SZ    ${windows_folder[$arch]}" || fail "$arch: no uninstall entry for ${windows_folder[$arch]}"
  scan=$(cd "${folder[$arch]}" && timeout 60 "$wine" qx_synch_cli.exe scan 2>/dev/null | tr -d '\r')
  grep -qx QX-C-000117 <<<"$scan" || fail "$arch: the installed qx_synch_cli.exe does not list the crates"
}
gone() {
  local arch=$1
  [ ! -e "${folder[$arch]}" ] || fail "$arch: its uninstall left ${windows_folder[$arch]}"
  [ ! -e "${menu_folder[$arch]}" ] || fail "$arch: its uninstall left ${menu_folder[$arch]#"$drive_c"/}"
  ! entry "$arch" >/dev/null || fail "$arch: its uninstall left its uninstall entry"
}

for arch in win64 win32; do
  timeout 180 "$wine" "$(ls "$out/$arch"/qx_synch-*-$arch.exe)" /S || fail "the silent $arch install failed"
  flush
done
for arch in win64 win32; do
  installed $arch
  echo "$arch: ${windows_folder[$arch]}, Start menu ${menu_folder[$arch]#"$menu"/}\\ZMK-QX_SYNCH.lnk, uninstall entry:"
  entry $arch | sed -n 's/^ *\(DisplayName\|InstallLocation\|StartMenu\|DisplayIcon\) /  \1 /p'
done

for arch in win64 win32; do
  timeout 180 "$wine" "${windows_folder[$arch]}\\Uninstall.exe" /S || fail "the silent $arch uninstall failed"
  flush
  gone $arch
  if [ $arch = win64 ]; then
    installed win32
    echo "win64 uninstalled: its folder, Start-menu folder and uninstall entry gone; win32 whole and working"
  else
    echo "win32 uninstalled: its folder, Start-menu folder and uninstall entry gone"
  fi
done
