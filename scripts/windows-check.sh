#!/usr/bin/env bash
# The program for Windows, cross-built with MinGW-w64 and run under Wine.
# Everything under the window: x86_64, and i686 with the default calling
# convention and with __stdcall; checks the stand-in's export table, the test
# programs' import tables and the counters' one 32-bit load, then runs every
# test program. The whole program, for x86_64 and i686, against Qt built from
# Debian's source (scripts/qt-windows.sh, cached): qx_synch.exe's import table,
# the window tests on the offscreen platform, the real window on an X display,
# the installer and its ZIP (installed, started, uninstalled).
# Usage: windows-check.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
export WINEDEBUG=-all

nine="ZMK_Close ZMK_Config ZMK_GetCrateInfo ZMK_GetCrates ZMK_Init ZMK_MakeStartMark ZMK_Open ZMK_StartSecondMark ZMK_StopSecondMark"
fail() { echo "windows-check: $*" >&2; exit 1; }

check_build() {  # name arch zmkapi_call wine
  local name=$1 arch=$2 call=$3 wine=$4
  local dir=build-$name objdump=$arch-w64-mingw32-objdump
  echo "== $name: configure and build"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake -DCMAKE_BUILD_TYPE=Release \
    -DQX_WITH_UI=OFF -DQX_GTEST_SOURCE=/usr/src/googletest "-DZMKAPI_CALL=$call" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null

  local exports
  exports=$($objdump -p "$dir/bin/zmkapi.dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    awk '/\[/ && !/Table/ {print $NF}' | sort | tr '\n' ' ')
  echo "zmkapi.dll exports: $exports"
  [ "$exports" = "$nine " ] || fail "$name: zmkapi.dll does not export exactly the nine undecorated names"

  local exe imports
  for exe in "$dir"/bin/*.exe "$dir/bin/zmkapi.dll"; do
    imports=$($objdump -p "$exe" | awk '/DLL Name:/ {print $3}' | tr '\n' ' ')
    echo "$(basename "$exe") imports: $imports"
    for dll in $imports; do
      case "$dll" in
        KERNEL32.dll | msvcrt.dll) ;;
        zmkapi.dll) [[ "$exe" == *.exe ]] || fail "$name: zmkapi.dll imports itself" ;;
        *) fail "$name: $(basename "$exe") needs $dll" ;;
      esac
    done
  done
  grep -q "zmkapi.dll" <<<"$($objdump -p "$dir/bin/library_e2e_tests.exe" | awk '/DLL Name:/')" ||
    fail "$name: library_e2e_tests.exe does not import zmkapi.dll"

  # Both halves of the counters from one 32-bit load of MarkCounters (offset 28).
  local body loads
  body=$($objdump -d --no-show-raw-insn -C "$dir/control/CMakeFiles/crate_control.dir/cratecontroller.cpp.obj" |
    awk '/<TCrateController::ReadMarkCounters\(\) const>:/,/^$/')
  loads=$(grep -E '0x1[cdef]\(' <<<"$body" || true)
  echo "counter load: $(echo $loads)"
  [ "$(grep -c . <<<"$loads")" -eq 1 ] && grep -qE 'mov +0x1c\(%[a-z]+\),%[re][a-z]+' <<<"$loads" ||
    fail "$name: the counters are not read in one 32-bit load"

  echo "== $name: tests under $(basename "$wine")"
  export WINEPREFIX=$PWD/$dir/wineprefix
  [ "$arch" = i686 ] && export WINEARCH=win32 || unset WINEARCH
  # A new prefix's first program may lose its output: make it before the tests.
  [ -d "$WINEPREFIX" ] || "$wine" wineboot --init >/dev/null 2>&1
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

check_program() {  # name arch wine
  local name=$1 arch=$2 wine=$3
  local dir=build-$name-qt objdump=$arch-w64-mingw32-objdump qt beside=()
  # The win32 tree installs the win64 tree's installer beside its own.
  [ "$name" = win32 ] && beside=("-DQX_WIN64_BUILD=$PWD/build-win64-qt")
  echo "== $name: Qt for Windows"
  qt=$(bash scripts/qt-windows.sh "$arch" "$jobs")
  echo "== $name: the program against $qt"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$arch.cmake -DCMAKE_BUILD_TYPE=Release \
    "-DQt6_DIR=$qt/lib/cmake/Qt6" -DQT_HOST_PATH=/usr -DQX_GTEST_SOURCE=/usr/src/googletest "${beside[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null

  local exe subsystem headers names
  for exe in qx_synch.exe qx_synch_cli.exe; do
    [ "$exe" = qx_synch.exe ] && subsystem="Windows GUI" || subsystem="Windows CUI"
    headers=$($objdump -p "$dir/bin/$exe")
    echo "$exe: $(grep -m1 '^Subsystem' <<<"$headers")"
    grep -q "^Subsystem.*($subsystem)" <<<"$headers" || fail "$name: $exe is not a $subsystem program"
    echo "$exe imports: $(awk '/DLL Name:/ {print $3}' <<<"$headers" | tr '\n' ' ')"
    # The names imported from zmkapi.dll: by name (a hint and a name, no ordinal).
    names=$(sed -n '/DLL Name: zmkapi.dll/,/^$/p' <<<"$headers" | awk 'NR > 2 && NF == 3 {print $3}' |
      sort | tr '\n' ' ')
    echo "$exe imports from zmkapi.dll: $names"
    [ "$names" = "$nine " ] || fail "$name: $exe does not import exactly the nine names from zmkapi.dll"
  done

  echo "== $name: tests under $(basename "$wine")"
  export WINEPREFIX=$PWD/$dir/wineprefix
  [ "$arch" = i686 ] && export WINEARCH=win32 || unset WINEARCH
  bash scripts/wine-prefix.sh "$WINEPREFIX" "$wine"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

check_build win64 x86_64 "" /usr/lib/wine/wine64
check_build win32 i686 "" /usr/lib/wine/wine
check_build win32-stdcall i686 __stdcall /usr/lib/wine/wine
check_program win64 x86_64 /usr/lib/wine/wine64
check_program win32 i686 /usr/lib/wine/wine
echo "windows-check: all builds pass; installers in build-win64-qt/ and build-win32-qt/"
