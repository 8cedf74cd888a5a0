#!/usr/bin/env bash
# The NSIS installer's pages as an operator goes through them under Wine, on
# an Xvfb display of its own, read back with tesseract: the licence page
# shows the project's licence; the page "Crate library" says what is in the
# folder and does what it offers: with the maker's kind of zmkapi.dll in
# place, keeping it is the default and the simulated crates replace it when
# chosen; with one that cannot serve in place, the reason is shown, going on
# without a choice keeps nothing, and it is replaced by a chosen DLL or kept
# only when keeping it is chosen. Screenshots of the licence page and of both
# library pages are kept in SHOTS.
# Usage: wine-installer-pages-check.sh BUILD_DIR WINE MAKER_LIKE LACKING SHOTS   (in WINEPREFIX, made if new)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 wine=$2 makerlike=$3 lacking=$4 shots=$5
bash "$here/wine-prefix.sh" "${WINEPREFIX:?}" "$wine" || exit 1
source "$here/../tests/rerun_in_xvfb.sh" 1024x768x24 "$@"
fail() { echo "wine-installer-pages-check: $*" >&2; exit 1; }
export WINEDEBUG=-all
wineserver=$(dirname "$wine")/wineserver
scratch=$(mktemp -d -p "${TMPDIR:-/tmp}" installer-pages.XXXXXX)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null
  "$wineserver" -k 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
flush() { timeout 120 "$wineserver" -w; }

out=$build/installer-pages-check
rm -rf "$out"
(cd "$build" && cpack -G NSIS -B "$out" >"$out.log" 2>&1) || { cat "$out.log" >&2; fail "cpack failed"; }
installer=$(ls "$out"/qx_synch-*-win??.exe) || fail "cpack made no installer"
arch=$(basename "$installer" .exe)
arch=${arch##*-}
standin=$out/_CPack_Packages/$arch/NSIS/stand-in/zmkapi.dll
mkdir -p "$shots"

drive_c=$WINEPREFIX/drive_c
target=qx_pages_check
folder=$drive_c/$target
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qx_synch-$arch"
mkdir -p "$drive_c/Vendor Files"
cp "$makerlike" "$drive_c/Vendor Files/zmkapi.dll"
rm -rf "${folder:?}" "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/qx_synch"*
"$wine" reg delete "$key" /f /reg:32 >/dev/null 2>&1
flush
source "$here/wine-installer-dlls.sh"

window=
shot_of=
# Reads the installer's window (or the window shot_of) until every pattern (extended regex, letter
# case aside) is on it, or the deadline passes.
read_screen() {  # deadline_seconds pattern...
  local deadline=$((SECONDS + $1)) text want missing
  shift
  while :; do
    text=
    import -window "${shot_of:-$window}" "$scratch/shot.png" 2>/dev/null &&
      convert "$scratch/shot.png" -resize 300% "$scratch/big.png" &&
      text=$(tesseract "$scratch/big.png" - -l eng 2>/dev/null)
    missing=0
    for want in "$@"; do grep -qiE "$want" <<<"$text" || missing=1; done
    [ $missing -eq 0 ] && { screen=$text; return 0; }
    if [ $SECONDS -ge $deadline ]; then
      printf 'screen read:\n%s\n' "$text" >&2
      return 1
    fi
    sleep 1
  done
}
key() { xdotool key --delay 100 "$@"; sleep 0.5; }
start() {  # [licence]: the installer, interactively, into C:\$target, up to the page Crate library
  (cd "$drive_c" && exec "$wine" "$installer" "/D=C:\\$target") >"$scratch/installer.log" 2>&1 &
  pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^qx_synch \\($arch\\) Setup\$" | head -1)
  [ -n "$window" ] || fail "no installer window"
  xdotool windowfocus --sync "$window" 2>/dev/null
  read_screen 30 "Welcome to" || fail "no welcome page"
  key Return
  read_screen 30 "License Agreement" || fail "no licence page"
  if [ "${1:-}" = licence ]; then
    read_screen 30 "MIT License" "Permission is hereby granted" ||
      fail "the licence page does not show the project's licence"
    ! grep -qi "No license provided\|created using CPack" <<<"$screen" || fail "the licence page shows CPack's placeholder"
    import -window "$window" "$shots/installer-licence-$arch.png" || fail "no screenshot"
    echo "licence page ($shots/installer-licence-$arch.png): $(grep -m1 -i 'MIT License' <<<"$screen"), $(grep -m1 -io 'Permission is hereby granted[^,]*' <<<"$screen")"
  fi
  key Return
  read_screen 30 "Choose Install Location" || fail "no folder page"
  key Return
  read_screen 30 "Crate library" || fail "no page Crate library"
}
finish() {  # from the page Crate library on: the Start-menu page, the install, the finish page
  key Return
  read_screen 30 "Start Menu Folder" || fail "no Start-menu page after the page Crate library"
  key Return
  read_screen 120 "Completing" || fail "the install did not complete"
  finished=$screen
  key Return
  wait "$pid"
  local rc=$?
  pid=
  flush
  [ "$rc" = 0 ] || fail "the installer ended with $rc"
}

# A first install: the licence page, the library page without a DLL in
# place (the simulated crates the default).
start licence
read_screen 10 "Simulated crates" || fail "the page Crate library offers no simulated crates"
finish
[ "$(dll_in_folder)" = stand-in ] || fail "the first install's default left $(dll_in_folder)"
echo "first install, defaults: the stand-in"

# The maker's kind in place: named so, kept by default.
cp "$makerlike" "$folder/zmkapi.dll"
start
read_screen 10 "of the crate maker's kind" "Keep the crate maker's" "Replace it with" "Simulated crates" ||
  fail "the page does not offer keeping the maker's DLL"
import -window "$window" "$shots/installer-library-maker-$arch.png" || fail "no screenshot"
echo "library page, the maker's kind in place ($shots/installer-library-maker-$arch.png):"
grep -iE "already holds|Keep|Replace|Simulated" <<<"$screen" | sed 's/^/  /'
finish
[ "$(dll_in_folder)" = maker ] || fail "keeping, the default, left $(dll_in_folder)"
grep -qi "kept" <<<"$finished" || fail "the finish page does not say the DLL was kept"
echo "next, the default: the maker's zmkapi.dll kept"

# The simulated crates chosen instead.
start
key alt+s
finish
[ "$(dll_in_folder)" = stand-in ] || fail "choosing the simulated crates left $(dll_in_folder)"
echo "Simulated crates chosen: the stand-in replaced the maker's zmkapi.dll"

# One that cannot serve in place: the reason shown; going on as proposed
# asks for the maker's DLL, which then replaces it.
cp "$lacking" "$folder/zmkapi.dll"
start
read_screen 10 "cannot serve" "does not export .*MakeStartMark" "Keep it all the same" ||
  fail "the page does not say the DLL in place cannot serve"
import -window "$window" "$shots/installer-library-cannot-serve-$arch.png" || fail "no screenshot"
echo "library page, one that cannot serve in place ($shots/installer-library-cannot-serve-$arch.png):"
grep -iE "already holds|cannot serve|Keep|Replace|Simulated" <<<"$screen" | sed 's/^/  /'
key Return
sleep 2
[ "$(dll_in_folder)" = lacking ] || fail "going on as proposed changed zmkapi.dll already"
# The message box: a second window of the installer's title.
box=
for _ in $(seq 20); do
  box=$(xdotool search --onlyvisible --name "^qx_synch \\($arch\\) Setup\$" | grep -vx "$window" | head -1)
  [ -n "$box" ] && break
  sleep 1
done
[ -n "$box" ] && shot_of=$box read_screen 20 "Choose the crate maker" ||
  fail "going on as proposed did not ask for the maker's DLL"
echo "Next as proposed: \"$(grep -m1 -i 'Choose the crate maker' <<<"$screen")\""
xdotool windowfocus --sync "$box" 2>/dev/null
key Return
xdotool windowfocus --sync "$window" 2>/dev/null
read_screen 20 "Crate library" || fail "not back on the page Crate library"
key alt+r Tab
xdotool type --delay 50 'C:\Vendor Files\zmkapi.dll'
sleep 0.5
finish
[ "$(dll_in_folder)" = maker ] || fail "replacing it with a chosen DLL left $(dll_in_folder)"
echo "C:\\Vendor Files\\zmkapi.dll typed in: it replaced the one that cannot serve"

# Kept only when that is chosen.
cp "$lacking" "$folder/zmkapi.dll"
start
key alt+k
finish
[ "$(dll_in_folder)" = lacking ] || fail "keeping it, chosen, left $(dll_in_folder)"
grep -qi "cannot serve" <<<"$finished" || fail "the finish page does not say the kept DLL cannot serve"
echo "Keep it all the same, chosen: kept, and the finish page says it cannot serve"

timeout 180 "$wine" "C:\\$target\\Uninstall.exe" /S || fail "the uninstall failed"
flush
rm -rf "${folder:?}"
