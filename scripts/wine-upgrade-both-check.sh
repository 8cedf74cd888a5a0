#!/usr/bin/env bash
# 0.1.0's win64 and win32 (scripts/old-installer.sh), both in their default
# folders and, as 0.1.0 named them, in one Start-menu folder "qx_synch",
# upgraded to this version on one 64-bit Windows (Wine), win64 first, then
# again win32 first: each keeps its folder and gets a Start-menu folder of
# its own with its shortcut to its own program; uninstalling win64 leaves
# win32's entry; after both, 0.1.0's vendor key is gone too.
# Usage: wine-upgrade-both-check.sh WIN64_BUILD WIN32_BUILD OUT   (in WINEPREFIX, 64-bit, made if new)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build64=$1 build32=$2 out=$3
wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
unset WINEARCH
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
fail() { echo "wine-upgrade-both-check: $*" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
trap '"$wineserver" -k 2>/dev/null' EXIT
flush() { timeout 120 "$wineserver" -w; }

rm -rf "$out"
mkdir -p "$out"
declare -A old new
for arch in win64 win32; do
  build=build$([ $arch = win64 ] && echo 64 || echo 32)
  old[$arch]=$(bash "$here/old-installer.sh" "${!build}" "$out/old-$arch") || fail "0.1.0's $arch installer could not be made"
  (cd "${!build}" && cpack -G NSIS -B "$out/$arch" >"$out/$arch.log" 2>&1) || { cat "$out/$arch.log" >&2; fail "cpack failed in ${!build}"; }
  new[$arch]=$(ls "$out/$arch"/qx_synch-*-$arch.exe)
done

drive_c=$WINEPREFIX/drive_c
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
declare -A folder=([win64]="$drive_c/Program Files/qx_synch" [win32]="$drive_c/Program Files (x86)/qx_synch")
declare -A windows_folder=([win64]='C:\Program Files\qx_synch' [win32]='C:\Program Files (x86)\qx_synch')
declare -A menu_folder=([win64]="qx_synch" [win32]="qx_synch (32-bit)")
vendor_key='HKLM\Software\qx_synch developers'
key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$1"; }
entry() {  # its values; fails where there is none
  local values
  values=$("$wine" reg query "$(key "$1")" /reg:32 2>/dev/null) && tr -d '\r' <<<"$values"
}
value() { entry "$1" | awk -v n="$2" '$1 == n {sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print}'; }
# A shortcut's target, as the .lnk file spells it (in ANSI or UTF-16).
target() { { strings -a "$1"; strings -a -el "$1"; } | grep -m1 -i '^[A-Z]:\\.*\\qx_synch\.exe$'; }
clean() {
  rm -rf "${folder[win64]}" "${folder[win32]}" "$menu"/qx_synch*
  for arch in win64 win32; do "$wine" reg delete "$(key $arch)" /f /reg:32 >/dev/null 2>&1; done
  "$wine" reg delete "$vendor_key" /f /reg:32 >/dev/null 2>&1
  flush
}
install() {  # installer
  timeout 180 "$wine" "$1" /S || fail "the silent install $(basename "$1") failed"
  flush
}
shortcut_of() {  # arch: its Start-menu folder holds the shortcut to its own program
  local arch=$1 lnk got
  lnk="$menu/${menu_folder[$arch]}/ZMK-QX_SYNCH.lnk"
  [ -f "$lnk" ] || fail "$2: no $arch shortcut in ${menu_folder[$arch]}"
  got=$(target "$lnk")
  [ "${got,,}" = "${windows_folder[$arch],,}\\qx_synch.exe" ] || fail "$2: the shortcut in ${menu_folder[$arch]} starts \"$got\", not $arch's"
  [ "$(value "$arch" StartMenu)" = "${menu_folder[$arch]}" ] || fail "$2: $arch records the Start-menu folder \"$(value "$arch" StartMenu)\""
}

for order in "win64 win32" "win32 win64"; do
  clean
  for arch in win64 win32; do install "${old[$arch]}"; done
  [ "$(value win64 StartMenu)" = qx_synch ] && [ "$(value win32 StartMenu)" = qx_synch ] ||
    fail "0.1.0 did not put both in one Start-menu folder: $(value win64 StartMenu) / $(value win32 StartMenu)"
  "$wine" reg query "$vendor_key" /reg:32 >/dev/null 2>&1 || fail "0.1.0 wrote no $vendor_key"
  for arch in $order; do install "${new[$arch]}"; done
  for arch in win64 win32; do
    [[ "$(value $arch DisplayName)" != *"0.1.0's installer"* ]] || fail "$arch was not upgraded"
    shortcut_of $arch "0.1.0 upgraded, ${order/ /, then }"
    echo "0.1.0 upgraded, ${order/ /, then }: $arch in ${windows_folder[$arch]}, Start menu ${menu_folder[$arch]}\\ZMK-QX_SYNCH.lnk -> $(target "$menu/${menu_folder[$arch]}/ZMK-QX_SYNCH.lnk")"
  done
  "$wine" reg query "$vendor_key" /reg:32 >/dev/null 2>&1 && fail "${order/ /, then }: $vendor_key is left"
done

timeout 180 "$wine" "${windows_folder[win64]}\\Uninstall.exe" /S || fail "the win64 uninstall failed"
flush
[ ! -e "$menu/${menu_folder[win64]}" ] || fail "the win64 uninstall left its Start-menu folder"
shortcut_of win32 "win64 uninstalled"
echo "win64 uninstalled: its Start-menu folder gone, win32's shortcut kept"
timeout 180 "$wine" "${windows_folder[win32]}\\Uninstall.exe" /S || fail "the win32 uninstall failed"
flush
[ -z "$(ls "$menu" | grep -i qx_synch)" ] || fail "the uninstalls left Start-menu folders: $(ls "$menu" | grep -i qx_synch)"
"$wine" reg query "$vendor_key" /reg:32 >/dev/null 2>&1 && fail "$vendor_key is left"
echo "win32 uninstalled: no Start-menu folder of ours, no $vendor_key"
clean
