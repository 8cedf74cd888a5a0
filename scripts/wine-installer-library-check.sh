#!/usr/bin/env bash
# The NSIS installer's choices under Wine, silent installs in a prefix of
# this check's own, each started with its command line exactly as typed
# (run_as_typed, through CreateProcessW): a table of command lines, each
# option quoted whole, its value quoted, or neither, with its exit code and
# the zmkapi.dll it leaves; an older Windows and a wrong zmkapi.dll
# (/ZMKAPI=) refused with nothing changed and the reason in the log; a
# maker's kind of zmkapi.dll installed, kept by a reinstall and left by the
# uninstall (with its folder); one in place that cannot serve refused, and
# /ZMKAPI=simulated putting the stand-in back; the uninstall entry's values;
# the folder added to the machine's PATH on request (the broadcast seen) and
# exactly that entry taken out again; an unquoted UninstallString; the
# installed binaries stripped, their debug information in the debug ZIP;
# nothing of the install left in the registry.
# Usage: wine-installer-library-check.sh BUILD_DIR WINE MAKER_LIKE OTHER_ARCH_DLL LACKING RUN_AS_TYPED
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 wine=$2 makerlike=$3 otherarch=$4 lacking=$5 run_as_typed=$6
export WINEDEBUG=-all
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
# The broadcast of a PATH change needs a window to reach: an X display.
source "$here/../tests/rerun_in_xvfb.sh" 1024x768x24 "$@"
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

standin=$out/_CPack_Packages/$arch/NSIS/stand-in/zmkapi.dll
[ -f "$standin" ] || fail "no stand-in zmkapi.dll in $out"

drive_c=$WINEPREFIX/drive_c
target=qx_library_check
folder=$drive_c/$target
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$arch"
env_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
reg() { "$wine" reg "$@" 2>/dev/null | tr -d '\r'; }
value_of() {  # KEY NAME [VIEW]: the value's data
  reg query "$1" /v "$2" ${3:-} | awk -v n="$2" '$1 == n {sub(/^ *[^ ]+ +REG_[A-Z_]+ +/, ""); print}'
}
machine_path() { value_of "$env_key" Path; }
user_path() { value_of 'HKCU\Environment' Path; }
has_entry() { "$wine" reg query "$key" /reg:32 >/dev/null 2>&1; }
flush() { timeout 120 "$wineserver" -w; }
# The installer and the command lines as a person types them, in drive C.
cp "$installer" "$drive_c/$(basename "$installer")"
cp "$run_as_typed" "$drive_c/run_as_typed.exe"
setup="C:\\$(basename "$installer")"
messages=$drive_c/settingchange.txt
typed() {  # LINE [listen]: exit status of LINE run as typed; with listen, the broadcasts into $messages
  printf '%s' "$1" >"$drive_c/typed.txt"
  rm -f "$messages"
  if [ "${2:-}" = listen ]; then
    timeout 180 "$wine" 'C:\run_as_typed.exe' 'C:\typed.txt' 'C:\settingchange.txt'
  else
    timeout 180 "$wine" 'C:\run_as_typed.exe' 'C:\typed.txt'
  fi
  local rc=$?
  flush
  return $rc
}
install() {  # OPTIONS...: exit status of a silent install to C:\$target
  typed "$setup /S $* /D=C:\\$target"
}
uninstall() {
  timeout 180 "$wine" "C:\\$target\\Uninstall.exe" /S || fail "the silent uninstall failed"
  # The uninstaller runs a copy of itself and returns at once: wait for it.
  flush
}
log_of() { iconv -f UTF-16 -t UTF-8 "$1" 2>/dev/null | tr -d '\r'; }
default_log=$(ls -d "$drive_c"/users/*/Temp | head -1)/qx_synch-install.log
nothing_installed() {  # what: the check that was refused
  [ ! -e "$folder" ] || fail "$1: C:\\$target was made"
  ! has_entry || fail "$1: an uninstall entry was written"
  [ -z "$(find "$drive_c" -path '*Start Menu*' -iname '*qx_synch*')" ] || fail "$1: a Start-menu entry was made"
  [ "$(machine_path)" = "$machine_path_before" ] || fail "$1: the PATH was changed"
}
refused() {  # what REASON: refused with exit 2, nothing changed, the reason in the log
  [ "$rc" = 2 ] || fail "$1: exit $rc, not the refusal's 2"
  nothing_installed "$1"
  log_of "$default_log" | grep -qF "Refused: $2" || { log_of "$default_log" >&2; fail "$1: the log does not say \"Refused: $2\""; }
}
source "$here/wine-installer-dlls.sh"
reset() {  # nothing of the program in the prefix; the PATHs as they were
  rm -rf "${folder:?}" "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/qx_synch"*
  reg delete "$key" /f /reg:32 >/dev/null
  reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$machine_path_before" /f >/dev/null
  flush
}
# Keys or values of the prefix's registry that name the program; Wine's own
# records of programs it ran are not the installer's.
registry_traces() {
  grep -i -E 'qx_synch|qx_library_check' "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
    grep -v -i -E 'MuiCache|AppCompat|ShellNoRoam|RecentDocs|UserAssist' || true
}

# The maker's kind of DLL where a vendor's installer puts it, in a folder
# with a space and in one without.
mkdir -p "$drive_c/Vendor Files" "$drive_c/Vendor"
cp "$makerlike" "$drive_c/Vendor Files/zmkapi.dll"
cp "$makerlike" "$drive_c/Vendor/zmkapi.dll"
# What a failed run before may have left; a machine PATH of Wine's with one more entry.
machine_path_before=$(machine_path | sed 's/;C:\\qx_library_check//g; s/;C:\\keep-me$//')
machine_path_before="$machine_path_before;C:\\keep-me"
reset
reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\keep-me;%SystemRoot%\keep-me-too' /f >/dev/null
user_path_before=$(user_path)
flush
traces_before=$(registry_traces)

# Every way of writing the options: exit code, the zmkapi.dll installed,
# whether the folder went onto the PATH.
echo "exit  zmkapi.dll  PATH  command line (+ /D=C:\\$target)"
while IFS='|' read -r line want_rc want_dll want_path; do
  reset
  rm -f "$default_log"
  install "$line"
  rc=$?
  dll=$(dll_in_folder)
  if [ "$(machine_path)" = "$machine_path_before;C:\\$target" ]; then on_path=yes
  elif [ "$(machine_path)" = "$machine_path_before" ]; then on_path=no
  else on_path="? $(machine_path)"; fi
  printf '%-5s %-11s %-5s %s\n' "$rc" "$dll" "$on_path" "$line"
  [ "$rc" = "$want_rc" ] && [ "$dll" = "$want_dll" ] && [ "$on_path" = "$want_path" ] ||
    fail "$line: exit $rc, zmkapi.dll $dll, on the PATH $on_path; wanted $want_rc, $want_dll, $want_path"
  if [ "$rc" = 2 ]; then
    nothing_installed "$line"
    log_of "$default_log" | grep -q '^Refused: ' || fail "$line: no refusal in the log"
  else
    log_of "$default_log" | grep -qx 'Exit code 0.' || fail "$line: the log does not end the install"
  fi
done <<'TABLE'
/S "/ZMKAPI=C:\Vendor Files\zmkapi.dll"|0|maker|no
/S /ZMKAPI="C:\Vendor Files\zmkapi.dll"|0|maker|no
/S /ZMKAPI=C:\Vendor\zmkapi.dll|0|maker|no
"/S" "/ZMKAPI=C:\Vendor Files\zmkapi.dll"|0|maker|no
/S "/ZMKAPI=C:\Vendor Files\no-such.dll"|2|none|no
/S /ZMKAPI="C:\Vendor Files\no-such.dll"|2|none|no
/S /ZMKAPI=C:\Vendor\no-such.dll|2|none|no
/S /ZMKAPI=|2|none|no
/S "/ZMKAPI="|2|none|no
/S /ZMKAPI=C:\Vendor\zmkapi.dll /ZMKAPI=simulated|2|none|no
/S /ZMKAPI=simulated|0|stand-in|no
/S "/ZMKAPI=simulated"|0|stand-in|no
/S|0|stand-in|no
/S /ADDTOPATH|0|stand-in|yes
/S "/ADDTOPATH"|0|stand-in|yes
/S /ADDTOPATH=yes "/ZMKAPI=C:\Vendor Files\zmkapi.dll"|0|maker|yes
/S "/ADDTOPATH=no"|0|stand-in|no
/S /ADDTOPATH=maybe|2|none|no
/S /ZMKAPPI=C:\Vendor\zmkapi.dll|2|none|no
/S ZMKAPI=C:\Vendor\zmkapi.dll|2|none|no
/S /FOO|2|none|no
/S "/D=C:\elsewhere"|2|none|no
TABLE
reset

# The log at /LOG=, with a refusal's reason; none in %TEMP% then.
rm -f "$default_log" "$drive_c/Vendor Files/install log.txt"
install '/ZMKAPI="C:\Vendor Files\no-such.dll" "/LOG=C:\Vendor Files\install log.txt"'
rc=$?
[ "$rc" = 2 ] || fail "/LOG= with a missing DLL: exit $rc"
[ ! -e "$default_log" ] || fail "/LOG= given, but the log went to %TEMP% too"
log=$(log_of "$drive_c/Vendor Files/install log.txt")
grep -qxF 'Refused: C:\Vendor Files\no-such.dll cannot be the crate library: no such file.' <<<"$log" ||
  { echo "$log" >&2; fail "the log at /LOG= lacks the refusal"; }
echo "/LOG=C:\\Vendor Files\\install log.txt with a missing DLL, the log written there:"
sed 's/^/  /' <<<"$log"

# Windows 7: refused, nothing changed.
reg add 'HKCU\Software\Wine' /v Version /d win7 /f >/dev/null
flush
install
rc=$?
reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
flush
refused "on Windows 7" "qx_synch needs Windows 10 or later"
echo "Windows 7: refused (exit $rc), nothing installed"

# Wrong libraries: refused, nothing changed.
for dll in "$otherarch" "$lacking" "$(dirname "$makerlike")/no-such.dll"; do
  install "\"/ZMKAPI=$(winpath "$dll")\""
  rc=$?
  refused "/ZMKAPI=$dll" "$(winpath "$dll") cannot be the crate library: "
  echo "/ZMKAPI=$dll: refused (exit $rc), nothing installed: $(log_of "$default_log" | sed -n 's/^Refused: //p')"
done

# The maker's kind of library, and the folder on the machine's PATH, which
# every window is told of.
typed "$setup /S \"/ZMKAPI=$(winpath "$makerlike")\" /ADDTOPATH /D=C:\\$target" listen ||
  fail "the install with /ZMKAPI= failed"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the installed zmkapi.dll is not the one chosen"
echo "/ZMKAPI=$(winpath "$makerlike") /ADDTOPATH: installed; zmkapi.dll is the one chosen"
grep -qx Environment "$messages" 2>/dev/null || fail "no WM_SETTINGCHANGE \"Environment\" after the PATH changed"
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
[ "$(machine_path)" = "$machine_path_before;C:\\$target" ] || fail "the machine's PATH after the install: \"$(machine_path)\""
[ "$(user_path)" = "$user_path_before" ] || fail "the install changed the user's PATH: \"$(user_path)\""
echo "machine PATH: $(machine_path); WM_SETTINGCHANGE: $(cat "$messages"); user PATH unchanged: $(user_path)"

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
[ "$(machine_path)" = "$machine_path_before;C:\\$target" ] || fail "the machine's PATH after the reinstall: \"$(machine_path)\""
echo "reinstall: zmkapi.dll kept; machine PATH: $(machine_path)"

# The uninstall leaves it, and its folder; takes out its PATH entry only,
# and says so to every window. Run in place (_?=) to be waited for.
typed "\"C:\\$target\\Uninstall.exe\" /S _?=C:\\$target" listen || fail "the silent uninstall failed"
rm -f "$folder/Uninstall.exe"
grep -qx Environment "$messages" 2>/dev/null || fail "no WM_SETTINGCHANGE \"Environment\" after the uninstall changed the PATH"
left=$(cd "$folder" 2>/dev/null && find . -type f | sed 's|^\./||')
[ "$left" = zmkapi.dll ] || fail "after the uninstall C:\\$target holds: $(echo $left)"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the uninstall changed the maker's zmkapi.dll"
[ "$(machine_path)" = "$machine_path_before" ] || fail "the machine's PATH after the uninstall: \"$(machine_path)\", before: \"$machine_path_before\""
[ "$(user_path)" = "$user_path_before" ] || fail "the uninstall changed the user's PATH: \"$(user_path)\""
! has_entry || fail "the uninstall left its uninstall entry"
[ -z "$(find "$drive_c" -path '*Start Menu*' -iname '*qx_synch*')" ] || fail "the uninstall left a Start-menu entry"
traces=$(registry_traces)
[ "$traces" = "$traces_before" ] || { diff <(echo "$traces_before") <(echo "$traces") >&2; fail "the uninstall left registry entries"; }
echo "uninstall: C:\\$target holds only the maker's zmkapi.dll; machine PATH: $(machine_path) (WM_SETTINGCHANGE: $(cat "$messages")); no uninstall entry, Start-menu entry or other registry trace"

# A hand-placed zmkapi.dll that is not the stand-in is kept by an install
# too, and the uninstall of that install leaves it.
install || fail "the install over the hand-placed zmkapi.dll failed"
cmp -s "$makerlike" "$folder/zmkapi.dll" || fail "the install replaced a hand-placed zmkapi.dll"
uninstall
[ "$(cd "$folder" && find . -type f)" = ./zmkapi.dll ] || fail "the uninstall took more or less than its own files"
echo "a hand-placed zmkapi.dll: kept by the install, left by the uninstall"

# One that cannot serve, in place: a silent install or reinstall refuses,
# and changes nothing; /ZMKAPI=simulated puts the stand-in back.
cp "$lacking" "$folder/zmkapi.dll"
install
rc=$?
[ "$rc" = 2 ] && [ "$(cd "$folder" && find . -type f)" = ./zmkapi.dll ] && [ "$(dll_in_folder)" = lacking ] && ! has_entry ||
  fail "a silent install over a zmkapi.dll that cannot serve: exit $rc, the folder holds $(cd "$folder" && find . -type f)"
log_of "$default_log" | grep -qF "Refused: C:\\$target\\zmkapi.dll cannot serve as the crate library: it does not export ZMK_MakeStartMark" ||
  { log_of "$default_log" >&2; fail "the refusal over a DLL that cannot serve is not in the log"; }
echo "a silent install over a zmkapi.dll that cannot serve: refused (exit $rc), nothing changed; its log:"
log_of "$default_log" | sed 's/^/  /'
install /ZMKAPI=simulated || fail "the install with /ZMKAPI=simulated failed"
[ "$(dll_in_folder)" = stand-in ] || fail "/ZMKAPI=simulated left $(dll_in_folder)"
cp "$lacking" "$folder/zmkapi.dll"
install
rc=$?
[ "$rc" = 2 ] && [ "$(dll_in_folder)" = lacking ] && has_entry && [ -f "$folder/qx_synch.exe" ] ||
  fail "a silent reinstall over a zmkapi.dll that cannot serve: exit $rc, zmkapi.dll $(dll_in_folder)"
cp "$makerlike" "$folder/zmkapi.dll"
install /ZMKAPI=simulated || fail "the reinstall with /ZMKAPI=simulated failed"
[ "$(dll_in_folder)" = stand-in ] || fail "/ZMKAPI=simulated over the maker's kind left $(dll_in_folder)"
echo "/ZMKAPI=simulated: the stand-in back in place of one that cannot serve and of the maker's kind; a reinstall over one that cannot serve refused (exit $rc), the installed one whole"
uninstall
[ ! -e "$folder" ] || fail "the uninstall left C:\\$target: $(cd "$folder" && find . -type f)"

# The uninstall entry of another installer may hold its program unquoted,
# spaces and all: the reinstall finds that folder all the same.
reset
spaced='C:\Vendor Files\qx_synch'
typed "$setup /S /D=$spaced" || fail "the install to $spaced failed"
reg add "$key" /v UninstallString /d "$spaced\\Uninstall.exe" /f /reg:32 >/dev/null
reg delete "$key" /v InstallLocation /f /reg:32 >/dev/null
flush
typed "$setup /S" || fail "the reinstall over an unquoted UninstallString failed"
[ "$(value_of "$key" InstallLocation /reg:32)" = "$spaced" ] && [ -f "$drive_c/Vendor Files/qx_synch/qx_synch.exe" ] ||
  fail "an unquoted UninstallString: the reinstall went to \"$(value_of "$key" InstallLocation /reg:32)\", not $spaced"
echo "UninstallString $spaced\\Uninstall.exe, unquoted: the reinstall went to $spaced"
timeout 180 "$wine" "$spaced\\Uninstall.exe" /S || fail "the uninstall from $spaced failed"
flush
[ ! -e "$drive_c/Vendor Files/qx_synch" ] || fail "the uninstall left $spaced"
reset
