#!/usr/bin/env bash
# Import tables of Windows binaries, read with MinGW's objdump.
#   runtime OBJDUMP FILE...: each needs no DLL but the system's KERNEL32.dll
#     and msvcrt.dll (the C++ runtime is linked in) and, a program, zmkapi.dll.
#   nine OBJDUMP PROGRAM gui|console: a program of that subsystem, importing
#     exactly the nine functions from zmkapi.dll, each by name (not ordinal).
# Usage: check_imports.sh runtime OBJDUMP FILE... | nine OBJDUMP PROGRAM gui|console
set -uo pipefail
mode=$1 objdump=$2
shift 2
fail() { echo "FAIL: $*"; exit 1; }
headers() { "$objdump" -p "$1" || fail "$objdump cannot read $1"; }

case "$mode" in
  runtime)
    for file in "$@"; do
      dlls=$(headers "$file" | awk '/DLL Name:/ {print $3}' | tr '\n' ' ')
      echo "$(basename "$file") imports: $dlls"
      for dll in $dlls; do
        case "$dll" in
          KERNEL32.dll | msvcrt.dll) ;;
          zmkapi.dll) [[ "$file" == *.exe ]] || fail "$(basename "$file") imports zmkapi.dll" ;;
          *) fail "$(basename "$file") needs $dll" ;;
        esac
      done
    done
    ;;
  nine)
    program=$1
    case "$2" in gui) subsystem="Windows GUI" ;; console) subsystem="Windows CUI" ;; *) fail "subsystem $2" ;; esac
    table=$(headers "$program") || exit 1
    echo "$(basename "$program"): $(grep -m1 '^Subsystem' <<<"$table")"
    grep -q "^Subsystem.*($subsystem)" <<<"$table" || fail "$(basename "$program") is not a $subsystem program"
    echo "imports: $(awk '/DLL Name:/ {print $3}' <<<"$table" | tr '\n' ' ')"
    # A name import is a line of hint and name; an ordinal import has no name.
    names=$(sed -n '/DLL Name: zmkapi.dll/,/^$/p' <<<"$table" | awk 'NR > 2 && NF > 0 {print (NF == 3 ? $3 : "(ordinal " $NF ")")}' |
      sort | tr '\n' ' ')
    echo "from zmkapi.dll: $names"
    [ "$names" = "ZMK_Close ZMK_Config ZMK_GetCrateInfo ZMK_GetCrates ZMK_Init ZMK_MakeStartMark ZMK_Open ZMK_StartSecondMark ZMK_StopSecondMark " ] ||
      fail "$(basename "$program") does not import exactly the nine names from zmkapi.dll"
    ;;
  *) fail "unknown mode $mode" ;;
esac
