#!/usr/bin/env bash
# The 32-bit call that keeps the stack pointer, built as others may build it:
# by MinGW without unwind tables (no call-frame information emitted at all),
# and in MSVC's dialect (clang in MSVC mode) with /Gz making __stdcall the
# default, where it must stay __cdecl (MSVC's name for it holds YA, not YG).
# Usage: check_call_keeping_stack.sh SOURCE_DIR I686_CXX
set -uo pipefail
src=$1 cxx=$2
fail() { echo "check_call_keeping_stack: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source=$src/control/librarycalls.cpp

# With exceptions on, GCC emits call-frame information for them whatever the
# unwind-table options say.
flags=(-std=c++20 -I"$src" -fno-asynchronous-unwind-tables -fno-exceptions)
"$cxx" "${flags[@]}" -c "$source" -o "$scratch/nounwind.o" ||
  fail "does not build with ${flags[*]}"
echo "built with $cxx ${flags[*]}"

command -v clang >/dev/null || fail "clang is missing (scripts/deps.sh windows)"
# MinGW's own headers (the C++ library, then Windows'), as its compiler finds them.
includes=()
while read -r dir; do includes+=(-isystem "$dir"); done < <(
  "$cxx" -std=c++20 -xc++ -E -v /dev/null 2>&1 >/dev/null |
    sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./{s/^ //p}')
[ ${#includes[@]} -gt 0 ] || fail "$cxx names no include folders"
# clang defines __i386__ in MSVC mode as well: without it, MSVC's branch.
clang --target=i686-pc-windows-msvc -U__i386__ -fms-extensions -fasm-blocks -mrtd -std=c++20 \
  -I"$src" "${includes[@]}" \
  -Wno-builtin-macro-redefined -S "$source" -o "$scratch/msvc.s" || fail "MSVC's variant does not build"
name=$(grep -m1 -o '"?CallKeepingStack@[^"]*"' "$scratch/msvc.s") || fail "no CallKeepingStack in MSVC's variant"
echo "MSVC's variant with /Gz: $name"
[[ "$name" == *"@@YA"* ]] || fail "with /Gz CallKeepingStack is not __cdecl: $name"
