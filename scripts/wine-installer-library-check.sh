#!/usr/bin/env bash
# The NSIS installer's choices under Wine, silent installs in a prefix of
# this check's own: an older Windows and a wrong zmkapi.dll (/ZMKAPI=) are
# refused with nothing changed; a maker's kind of zmkapi.dll is installed,
# kept by a reinstall and left by the uninstall (with its folder); the
# uninstall entry's values; the folder added to the user's PATH on request
# and exactly that entry taken out again; the installed binaries stripped,
# their debug information in the debug ZIP; nothing of the install left in
# the registry.
# Usage: wine-installer-library-check.sh BUILD_DIR WINE MAKER_LIKE OTHER_ARCH_DLL LACKING
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 wine=$2 makerlike=$3 otherarch=$4 lacking=$5
export WINEDEBUG=-all
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
fail() { echo "wine-installer-library-check: $*" >&2; exit 1; }
wineserver=$(dirname "$wine")/wineserver
trap '"$wineserver" -k 2>/dev/null' EXIT
winpath() { echo "Z:${1//\//\\}"; }

# An installer of its own, apart from the other installer check's.
out=$build/installer-library-check
rm -rf "$out"
(cd "$build" && cpack -G NSIS -B "$out" >"$out.log" 2>&1) || { cat "$out.log" >&2; fail "cpack failed"; }
installer=$(ls "$out"/qx_synch-*-win??.exe) || fail "cpack made no installer"
arch=$(basename "$installer" .exe)
arch=${arch##*-}
objdump=$([ "$arch" = win64 ] && echo x86_64 || echo i686)-w64-mingw32-objdump

drive_c=$WINEPREFIX/drive_c
target=qx_library_check
folder=$drive_c/$target
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$arch"
reg() { "$wine" reg "$@" 2>/dev/null | tr -d '\r'; }
user_path() { reg query 'HKCU\Environment' /v Path | awk '$1 == "Path" {sub(/^ *Path +REG_[A-Z_]+ +/, ""); print}'; }
has_entry() { "$wine" reg query "$key" /reg:32 >/dev/null 2>&1; }
flush() { timeout 120 "$wineserver" -w; }
install() {  # exit status of a silent install to C:\$target with the given options
  timeout 180 "$wine" "$installer" /S "$@" "/D=C:\\$target"
  local rc=$?
  flush
  return $rc
}
uninstall() {
  timeout 180 "$wine" "C:\\$target\\Uninstall.exe" /S || fail "the silent uninstall failed"
  # The uninstaller runs a copy of itself and returns at once: wait for it.
  flush
}
nothing_installed() {  # what: the check that was refused
  [ ! -e "$folder" ] || fail "$1: C:\\$target was made"
  ! has_entry || fail "$1: an uninstall entry was written"
  [ -z "$(find "$drive_c" -path '*Start Menu*' -iname '*qx_synch*')" ] || fail "$1: a Start-menu entry was made"
}
# Keys or values of the prefix's registry that name the program; Wine's own
# records of programs it ran are not the installer's.
registry_traces() {
  grep -i -E 'qx_synch|qx_library_check' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
    grep -v -i -E 'MuiCache|AppCompat|ShellNoRoam|RecentDocs|UserAssist' || true
}

# What a failed run before may have left.
rm -rf "${folder:?}" "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/qx_synch"*
reg delete "$key" /f /reg:32 >/dev/null
reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\keep-me;%SystemRoot%\keep-me-too' /f >/dev/null
path_before=$(user_path)
flush
traces_before=$(registry_traces)

# Windows 7: refused, nothing changed.
reg add 'HKCU\Software\Wine' /v Version /d win7 /f >/dev/null
flush
install
rc=$?
reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
flush
[ "$rc" != 0 ] || fail "the installer ran on Windows 7"
nothing_installed "on Windows 7"
echo "Windows 7: refused (exit $rc), nothing installed"

# Wrong libraries: refused, nothing changed.
for dll in "$otherarch" "$lacking" "$(dirname "$makerlike")/no-such.dll"; do
  install "/ZMKAPI=$(winpath "$dll")"
  rc=$?
  [ "$rc" != 0 ] || fail "/ZMKAPI=$dll was accepted"
  nothing_installed "/ZMKAPI=$dll"
  echo "/ZMKAPI=$dll: refused (exit $rc), nothing installed"
done

# The maker's kind of library, and the folder on the PATH.
install "/ZMKAPI=$(winpath "$makerlike")" /ADDTOPATH || fail "the install with /ZMKAPI= failed"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the installed zmkapi.dll is not the one chosen"
echo "/ZMKAPI=$(winpath "$makerlike") /ADDTOPATH: installed; zmkapi.dll is the one chosen"
entry=$(reg query "$key" /reg:32)
echo "$entry"
for want in "DisplayName REG_SZ qx_synch " "DisplayVersion REG_SZ " "Publisher REG_SZ qx_synch developers" \
  "DisplayIcon REG_SZ C:\\$target\\qx_synch.exe" "InstallLocation REG_SZ C:\\$target" \
  "UninstallString REG_SZ \"C:\\$target\\Uninstall.exe\"" "NoModify REG_DWORD 0x1" "NoRepair REG_DWORD 0x1" \
  "EstimatedSize REG_DWORD 0x"; do
  name=${want%% *}
  line=$(awk -v n="$name" '$1 == n {$1 = $1; print}' <<<"$entry")
  [[ "$line" == "$want"* ]] || fail "uninstall entry: $name is \"$line\", wanted \"$want...\""
done
size=$(($(awk '$1 == "EstimatedSize" {print $3}' <<<"$entry")))
actual=$(du -sk "$folder" | cut -f1)
[ "$size" -gt $((actual / 2)) ] && [ "$size" -lt $((actual * 2)) ] ||
  fail "EstimatedSize $size KiB, but the folder holds $actual KiB"
[ "$(user_path)" = "$path_before;C:\\$target" ] || fail "PATH after the install: \"$(user_path)\""
echo "user PATH: $(user_path)"

# Stripped, with a link to the debug file that the debug ZIP holds.
debugzip=$(ls "$build"/qx_synch-*-"$arch"-debug.zip) || fail "no debug ZIP"
indebug=$(python3 -c 'import sys, zipfile; print("\n".join(n.split("/")[-1] for n in zipfile.ZipFile(sys.argv[1]).namelist()))' "$debugzip")
for bin in qx_synch.exe qx_synch_cli.exe libstdc++-6.dll; do
  sections=$($objdump -h "$folder/$bin")
  ! grep -q '\.debug_' <<<"$sections" || fail "the installed $bin has debug information"
  grep -q '\.gnu_debuglink' <<<"$sections" || fail "the installed $bin has no .gnu_debuglink"
  grep -qxF "$bin.debug" <<<"$indebug" || fail "$(basename "$debugzip") lacks $bin.debug"
done
echo "installed binaries stripped; $(basename "$debugzip"): $(echo $indebug)"

# A reinstall keeps it, and the PATH entry stays one.
install || fail "the reinstall failed"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the reinstall replaced the maker's zmkapi.dll"
[ "$(user_path)" = "$path_before;C:\\$target" ] || fail "PATH after the reinstall: \"$(user_path)\""
echo "reinstall: zmkapi.dll kept; user PATH: $(user_path)"

# The uninstall leaves it, and its folder; takes out its PATH entry only.
uninstall
left=$(cd "$folder" 2>/dev/null && find . -type f | sed 's|^\./||')
[ "$left" = zmkapi.dll ] || fail "after the uninstall C:\\$target holds: $(echo $left)"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the uninstall changed the maker's zmkapi.dll"
[ "$(user_path)" = "$path_before" ] || fail "PATH after the uninstall: \"$(user_path)\", before: \"$path_before\""
! has_entry || fail "the uninstall left its uninstall entry"
[ -z "$(find "$drive_c" -path '*Start Menu*' -iname '*qx_synch*')" ] || fail "the uninstall left a Start-menu entry"
traces=$(registry_traces)
[ "$traces" = "$traces_before" ] || { diff <(echo "$traces_before") <(echo "$traces") >&2; fail "the uninstall left registry entries"; }
echo "uninstall: C:\\$target holds only the maker's zmkapi.dll; user PATH: $(user_path); no uninstall entry, Start-menu entry or other registry trace"

# A hand-placed zmkapi.dll that is not the stand-in is kept by an install
# too, and the uninstall of that install leaves it.
install || fail "the install over the hand-placed zmkapi.dll failed"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the install replaced a hand-placed zmkapi.dll"
uninstall
[ "$(cd "$folder" && find . -type f)" = ./zmkapi.dll ] || fail "the uninstall took more or less than its own files"
echo "a hand-placed zmkapi.dll: kept by the install, left by the uninstall"
rm -rf "${folder:?}"
